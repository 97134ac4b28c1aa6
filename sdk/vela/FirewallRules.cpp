/*
 * Writes an nftables table whose output and input chains drop by default and accept loopback and
 * the tunnel interface patterns. Server traffic is also accepted, but only when the address parses
 * and the protocol is known, and only on that protocol's ports. The address text is written only
 * after inet_pton accepts it. The protocol must match a kProtocols name exactly, case included.
 */
#include "sdk/vela/FirewallRules.hpp"

#include <arpa/inet.h>
#include <sstream>

#include "platform/ipc/HelperProtocol.hpp"

namespace vela {

namespace {

struct ProtocolPorts {
  const char* name;       // the firewall protocol names of the connection engine
  const char* transport;  // "udp" or "tcp"
  const char* ports;
  bool ipsec;
};

// OpenVPN on its usual ports, WireGuard on its default, IKEv2/IPsec on IKE
// and NAT traversal plus ESP.
constexpr ProtocolPorts kProtocols[] = {
    {"IPSEC", "udp", "500, 4500", true}, {"IKEV", "udp", "500, 4500", true},
    {"TCP", "tcp", "443, 1194", false},  {"UDP", "udp", "443, 1194", false},
    {"WireGuard", "udp", "51820", false},
};

// The search is case-sensitive, so "udp" finds nothing and opens no server rule.
const ProtocolPorts* findProtocol(const std::string& name) {
  for (const auto& p : kProtocols) {
    if (name == p.name) return &p;
  }
  return nullptr;
}

// "ip" or "ip6" for a literal address; empty for anything else, so no
// caller text ever reaches the rules unchecked.
std::string addressFamily(const std::string& address) {
  // Sixteen bytes hold an IPv6 address; an IPv4 parse uses four of them.
  unsigned char buffer[16];
  if (inet_pton(AF_INET, address.c_str(), buffer) == 1) return "ip";
  if (inet_pton(AF_INET6, address.c_str(), buffer) == 1) return "ip6";
  return "";
}

}  // namespace

const std::vector<std::string>& tunnelInterfacePatterns() {
  static const std::vector<std::string> patterns{"tun*", "wg*", "utun*", "ipsec*"};
  return patterns;
}

std::string makeKillSwitchRuleset(const std::string& ipAddress, const std::string& protocol) {
  std::string family = addressFamily(ipAddress);
  const ProtocolPorts* ports = findProtocol(protocol);
  bool serverOpen = !family.empty() && ports;

  std::ostringstream out;
  out << "table inet " << platform::ipc::kKillSwitchTable << " {\n";

  out << "  chain output {\n"
      << "    type filter hook output priority 0; policy drop;\n"
      << "    oif \"lo\" accept\n";
  for (const auto& pattern : tunnelInterfacePatterns()) out << "    oifname \"" << pattern << "\" accept\n";
  if (serverOpen) {
    out << "    " << family << " daddr " << ipAddress << " " << ports->transport << " dport { "
        << ports->ports << " } accept\n";
    // IPsec entries also let ESP to and from the server through, and accept packets handled by an
    // IPsec policy.
    if (ports->ipsec) {
      out << "    " << family << " daddr " << ipAddress << " meta l4proto esp accept\n"
          << "    rt ipsec exists accept\n";
    }
  }
  out << "  }\n";

  out << "  chain input {\n"
      << "    type filter hook input priority 0; policy drop;\n"
      << "    iif \"lo\" accept\n";
  for (const auto& pattern : tunnelInterfacePatterns()) out << "    iifname \"" << pattern << "\" accept\n";
  if (serverOpen) {
    out << "    " << family << " saddr " << ipAddress << " " << ports->transport << " sport { "
        << ports->ports << " } accept\n";
    if (ports->ipsec) {
      out << "    " << family << " saddr " << ipAddress << " meta l4proto esp accept\n"
          << "    meta secpath exists accept\n";
    }
  }
  out << "  }\n";
  out << "}\n";
  return out.str();
}

}  // namespace vela
