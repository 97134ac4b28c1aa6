#pragma once

#include <any>
#include <string>

namespace kestrova {

// The text of the latency column: "<n>ms" for a server with a measured
// latency, "-----" for anything else.
class PingLabelValueTransformer {
 public:
  // Accepts a VelaDataFetcher::Server or a shared pointer to one.
  std::string transformedValue(const std::any& value) const;
};

}  // namespace kestrova
