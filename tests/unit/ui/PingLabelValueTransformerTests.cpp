/*
 * Checks that PingLabelValueTransformer turns a server's latency, held in std::any by value or by
 * shared_ptr, into "<n>ms". A zero latency, the int64 maximum, a non-server value, an empty any
 * and a null pointer each give five dashes.
 */
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "app/locations/VelaDataFetcher.hpp"
#include "app/ui/PingLabelValueTransformer.hpp"

namespace {

using Server = kestrova::VelaDataFetcher::Server;

// Only latency varies between cases; the other fields are fixed.
Server serverWithLatency(std::int64_t latency) {
  Server server("de", "Germany", kestrova::VelaDataFetcher::ServerType::Country, "DE");
  server.latency = latency;
  return server;
}

TEST(PingLabelValueTransformerTest, ShowsMeasuredLatenciesAndDashesOtherwise) {
  const kestrova::PingLabelValueTransformer transformer;
  struct Case {
    std::any value;
    std::string text;
  };
  const std::vector<Case> cases = {
      {serverWithLatency(42), "42ms"},
      {serverWithLatency(1), "1ms"},
      {std::make_shared<Server>(serverWithLatency(120)), "120ms"},
      {serverWithLatency(0), "-----"},
      {serverWithLatency(std::numeric_limits<std::int64_t>::max()), "-----"},
      {std::string("not a server"), "-----"},
      {std::any(), "-----"},
      {std::shared_ptr<Server>(), "-----"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // The index is printed so a failure names its case.
    EXPECT_EQ(transformer.transformedValue(cases[i].value), cases[i].text) << "case " << i;
  }
}

}  // namespace
