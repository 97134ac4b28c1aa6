/*
 * Maps each protocol to its display and SDK names through one table indexed by the enum's integer.
 * The reverse lookups search kAllVPNProtocols in order and return the first protocol whose name
 * matches.
 */
#include "app/core/VPNProtocol.hpp"

namespace kestrova {

namespace {
struct Names {
  const char* display;
  const char* sdk;
};
constexpr Names kNames[] = {
    {"IPSec", "IPSEC"}, {"IKEv2", "IKEV"}, {"TCP", "TCP"}, {"UDP", "UDP"}, {"WireGuard", "WireGuard"}};
}  // namespace

std::optional<VPNProtocol> vpnProtocolFromRaw(long long raw) {
  // Accepts exactly 0 to 4, the integers of the VPNProtocol cases. Anything else, such as 5 or -1,
  // gives no protocol.
  if (raw < 0 || raw > 4) return std::nullopt;
  return static_cast<VPNProtocol>(raw);
}

std::string displayName(VPNProtocol protocol) { return kNames[static_cast<int>(protocol)].display; }

std::string sdkName(VPNProtocol protocol) { return kNames[static_cast<int>(protocol)].sdk; }

std::optional<VPNProtocol> vpnProtocolNamed(const std::string& name) {
  for (auto p : kAllVPNProtocols)
    if (displayName(p) == name) return p;
  return std::nullopt;
}

std::optional<VPNProtocol> vpnProtocolFromSDKProtocol(const std::string& sdkProtocolName) {
  for (auto p : kAllVPNProtocols)
    if (sdkName(p) == sdkProtocolName) return p;
  return std::nullopt;
}

}  // namespace kestrova
