/*
 * These tests cover withTrackingParameters, which appends seven query items after any the URL
 * already has. The version item joins the bundle's short version and build number. The theme comes
 * from the dark-appearance provider and the locale from preferences. SetUp fixes the bundle
 * values, and TearDown clears the provider so a dark setting cannot carry into later tests.
 */
#include <gtest/gtest.h>

#include "app/core/BundleInfo.hpp"
#include "app/ui/AppScreen.hpp"
#include "app/ui/TrackingParameters.hpp"
#include "tests/support/TestEnvironment.hpp"

using namespace kestrova;

struct TrackingParametersTest : ::testing::Test {
  test::IsolatedEnvironment env;
  void SetUp() override {
    env.bundle().setInfoValue("CFBundleShortVersionString", "2.4.1");
    env.bundle().setInfoValue("CFBundleVersion", "57");
  }
  void TearDown() override { setDarkAppearanceProvider(nullptr); }
};

// "2.4.1 (57)" is used for both version and utm_campaign, with its spaces percent-encoded as %20.
// With no provider set the theme is light. With no stored language the locale is pl.
TEST_F(TrackingParametersTest, AppendsTheSevenItemsInOrderAndEncodesThem) {
  auto url = withTrackingParameters(*platform::Url::parse("https://help.kestrova.example/faq"));
  EXPECT_EQ(url.absoluteString(),
            "https://help.kestrova.example/faq?version=2.4.1%20(57)&platform=mac&utm_medium=apps&utm_source=mac"
            "&utm_campaign=2.4.1%20(57)&theme=light&locale=pl");
}

// The two existing items stay first, and locale is appended again after them, giving 2 + 7 = 9
// items. The stored "en" and the dark provider fill items 8 and 7.
TEST_F(TrackingParametersTest, KeepsExistingItemsFirstEvenADuplicateLocale) {
  env.defaults().setString("AppPreference.preferredLanguageCode", "en");
  setDarkAppearanceProvider([] { return true; });
  auto url = withTrackingParameters(*platform::Url::parse("https://w.example/p?locale=de&a=1"));
  const auto& items = *url.queryItems;
  ASSERT_EQ(items.size(), 9u);
  EXPECT_EQ(items[0], (platform::QueryItem{"locale", "de"}));
  EXPECT_EQ(items[1], (platform::QueryItem{"a", "1"}));
  EXPECT_EQ(items[7], (platform::QueryItem{"theme", "dark"}));
  EXPECT_EQ(items[8], (platform::QueryItem{"locale", "en"}));
}

// These screens use analytics names that differ from their case names. Appending an empty list
// leaves the items unchanged.
TEST(AppScreenNames, UseTheirAnalyticsNames) {
  EXPECT_EQ(platform::rawValue(AppScreen::ConnectionProtocol), "Protocol");
  EXPECT_EQ(platform::rawValue(AppScreen::SupportTicket), "Support Ticket");
  std::vector<platform::QueryItem> items;
  appendQueryItems(items, {});
  EXPECT_TRUE(items.empty());
}
