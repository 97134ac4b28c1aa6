/*
 * Converts a raw integer to a connection state, rejecting values outside 0 to 6.
 */
#include "app/vpn/Vela.hpp"

namespace kestrova {

std::optional<VelaConnectionState> velaConnectionStateFromRaw(int raw) {
  if (raw < 0 || raw > 6) return std::nullopt;
  return static_cast<VelaConnectionState>(raw);
}

}  // namespace kestrova
