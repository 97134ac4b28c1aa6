#include <gtest/gtest.h>

#include "platform/foundation/AtomicFile.hpp"
#include "platform/foundation/Localizer.hpp"
#include "tests/support/TestEnvironment.hpp"

TEST(Localizer, SwitchesLanguageAndFallsBackToEnglishThenTheKey) {
  kestrova::test::TemporaryDirectory dir;
  platform::writeFileAtomically(dir.path() / "en.json", R"({"a": "Hello", "b": "Only English"})");
  platform::writeFileAtomically(dir.path() / "pl.json", R"({"a": "Cześć"})");
  platform::Localizer localizer(dir.path());

  EXPECT_EQ(localizer.localized("a"), "Hello");
  localizer.setLanguage("pl");
  EXPECT_EQ(localizer.localized("a"), "Cześć");
  EXPECT_EQ(localizer.localized("b"), "Only English");
  EXPECT_EQ(localizer.localized("missing.key"), "missing.key");
}

TEST(Localizer, FormatsSequentialAndPositionalArguments) {
  using platform::Localizer;
  EXPECT_EQ(Localizer::format("%@ has %d items (%ld%%)", {"List", "3", "50"}), "List has 3 items (50%)");
  EXPECT_EQ(Localizer::format("%2$@ before %1$@", {"a", "b"}), "b before a");
  EXPECT_EQ(Localizer::format("missing %@", {}), "missing ");
}

TEST(Localizer, BuildTablesHoldTheSameKeysInEveryLanguage) {
  auto dir = platform::Bundle::locateMainDirectory() / "localization";
  auto en = platform::Json::parse(*platform::readFile(dir / "en.json"));
  auto pl = platform::Json::parse(*platform::readFile(dir / "pl.json"));
  for (auto& [key, value] : en.items()) EXPECT_TRUE(pl.contains(key)) << "pl.json lacks " << key;
  for (auto& [key, value] : pl.items()) EXPECT_TRUE(en.contains(key)) << "en.json lacks " << key;
}
