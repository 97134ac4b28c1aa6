#pragma once

#include <array>
#include <optional>
#include <string>

namespace kestrova {

// The per-account protocol choice; stored and encoded as its integer.
enum class VPNProtocol : int { IPSec = 0, IKEv2 = 1, TCP = 2, UDP = 3, WireGuard = 4 };

inline constexpr std::array<VPNProtocol, 5> kAllVPNProtocols = {
    VPNProtocol::IPSec, VPNProtocol::IKEv2, VPNProtocol::TCP, VPNProtocol::UDP, VPNProtocol::WireGuard};

std::optional<VPNProtocol> vpnProtocolFromRaw(long long raw);
// "IPSec", "IKEv2", "TCP", "UDP", "WireGuard"
std::string displayName(VPNProtocol protocol);
// The VPN SDK's names: "IPSEC", "IKEV", "TCP", "UDP", "WireGuard"
std::string sdkName(VPNProtocol protocol);
// First case whose display name equals the text exactly.
std::optional<VPNProtocol> vpnProtocolNamed(const std::string& name);
std::optional<VPNProtocol> vpnProtocolFromSDKProtocol(const std::string& sdkProtocolName);

}  // namespace kestrova
