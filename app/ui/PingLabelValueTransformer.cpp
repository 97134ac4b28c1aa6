/*
 * Turns a server's latency into "<n>ms" (42 gives "42ms"). It reads a Server held by value or by
 * shared pointer. Zero, the not-measured marker or any other value gives dashes.
 */
#include "app/ui/PingLabelValueTransformer.hpp"

#include <memory>

#include "app/locations/VelaDataFetcher.hpp"

namespace kestrova {

std::string PingLabelValueTransformer::transformedValue(const std::any& value) const {
  using Server = VelaDataFetcher::Server;
  const Server* server = std::any_cast<Server>(&value);
  if (!server) {
    if (auto* shared = std::any_cast<std::shared_ptr<Server>>(&value)) server = shared->get();
  }
  if (!server || server->latency == 0 || server->latency == Server::kLatencyNotMeasured) {
    return "-----";
  }
  return std::to_string(server->latency) + "ms";
}

}  // namespace kestrova
