#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "platform/foundation/Json.hpp"

using platform::Json;

namespace {

struct Counts {
  std::int64_t wide = 0;
  std::optional<int> narrow;
};

void from_json(const Json& j, Counts& v) {
  platform::requireField(j, "wide", v.wide);
  platform::optionalField(j, "narrow", v.narrow);
}

}  // namespace

// Integer fields take whole JSON numbers in range and nothing else; the JSON
// library alone would read true as 1 and 1.5 as 1.
TEST(JsonFields, IntegerFieldsTakeOnlyWholeNumbersInRange) {
  struct Case {
    Json record;
    bool decodes;
  };
  const Case cases[] = {
      {{{"wide", 7}}, true},
      {{{"wide", -7}}, true},
      {{{"wide", 7.0}}, true},
      {{{"wide", std::numeric_limits<std::int64_t>::max()}}, true},
      {{{"wide", std::numeric_limits<std::uint64_t>::max()}}, false},
      {{{"wide", 9223372036854775808.0}}, false},
      {{{"wide", true}}, false},
      {{{"wide", 1.5}}, false},
      {{{"wide", "7"}}, false},
      {{{"wide", 1}, {"narrow", nullptr}}, true},
      {{{"wide", 1}, {"narrow", 2147483647}}, true},
      {{{"wide", 1}, {"narrow", 2147483648LL}}, false},
      {{{"wide", 1}, {"narrow", false}}, false},
      {{{"wide", 1}, {"narrow", -0.5}}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::decodeJson<Counts>(c.record).has_value(), c.decodes) << c.record.dump();
  }
}
