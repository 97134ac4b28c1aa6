#pragma once

#include <string>
#include <vector>

namespace vela {

// The kill switch's rules for the packet-filter tool: one nftables table in
// which only loopback, the tunnel interfaces and the VPN server (on the
// ports of the dialled protocol) get through; everything else is dropped.
// An address that is not a plain IPv4 or IPv6 address, or an unknown
// protocol, leaves no way to the server open: the safe side of a kill switch.
std::string makeKillSwitchRuleset(const std::string& ipAddress, const std::string& protocol);

// The tunnel interfaces the rules let through ("tun*", "wg*", …).
const std::vector<std::string>& tunnelInterfacePatterns();

}  // namespace vela
