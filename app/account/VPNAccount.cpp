/*
 * JSON mapping of a VPN account record, where the wire keys "vpnusername" and "expiry" stand for
 * username and expiryDate.
 */
#include "app/account/UserAuthentication.hpp"

namespace kestrova {

using platform::Json;
using platform::requireField;

void to_json(Json& j, const UserAuthentication::VPNAccount& v) {
  j = Json{{"vpnusername", v.username}, {"status", v.status},         {"billingCycle", v.billingCycle},
           {"paymentGateway", v.paymentGateway}, {"expiry", v.expiryDate}, {"expiryReason", v.expiryReason}};
}

void from_json(const Json& j, UserAuthentication::VPNAccount& v) {
  requireField(j, "vpnusername", v.username);
  requireField(j, "status", v.status);
  requireField(j, "billingCycle", v.billingCycle);
  requireField(j, "paymentGateway", v.paymentGateway);
  requireField(j, "expiry", v.expiryDate);
  requireField(j, "expiryReason", v.expiryReason);
  // isSelected is client state that is not in the JSON, so each decoded account starts unselected.
  v.isSelected = false;
}

}  // namespace kestrova
