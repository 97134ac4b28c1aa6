#pragma once

#include <string>

#include "platform/foundation/Json.hpp"

namespace kestrova {

// Sign-in and session orchestration. This header holds the records the
// stores share; the behaviour lives with the account subsystem.
class UserAuthentication {
 public:
  // One VPN account of the signed-in client.
  struct VPNAccount {
    std::string username;
    std::string status;
    std::string billingCycle;
    std::string paymentGateway;
    std::string expiryDate;
    std::string expiryReason;
    bool isSelected = false;  // not encoded
  };
};

void to_json(platform::Json& j, const UserAuthentication::VPNAccount& v);
void from_json(const platform::Json& j, UserAuthentication::VPNAccount& v);

}  // namespace kestrova
