/*
 * Tests the preferences AppPreferences reads back from defaults and the keychain, above all how
 * missing, incomplete or mistyped stored values fall back. The fixture's storeJson writes JSON
 * text as data under a key, which is the form these decoded preferences are read from. Each test
 * works on the isolated environment's own defaults.
 */
#include <gtest/gtest.h>

#include "app/core/AppPreferences.hpp"
#include "app/core/BundleInfo.hpp"
#include "app/core/DefaultsCoding.hpp"
#include "platform/foundation/Base64.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "tests/support/TestEnvironment.hpp"

using namespace kestrova;
using platform::Json;

struct AppPreferencesTest : ::testing::Test {
  test::IsolatedEnvironment env;
  AppPreferences prefs;

  void storeJson(const std::string& key, const Json& json) {
    auto text = json.dump();
    env.defaults().setData(key, platform::Bytes(text.begin(), text.end()));
  }
};

TEST_F(AppPreferencesTest, UpdateOfferDefaultsToTheRunningVersion) {
  // With nothing stored, the offer gives the running version for both version fields, an empty
  // download URL and a release-note link with tracking parameters.
  auto offer = prefs.updateAvailable();
  EXPECT_EQ(offer.availableVersion, shortVersionString());
  EXPECT_EQ(offer.forcedTillVersion, shortVersionString());
  EXPECT_EQ(offer.downloadUrl, "");
  EXPECT_NE(offer.releaseNoteURL.find("utm_medium=apps"), std::string::npos);

  storeJson("AppPreference.updateAvailable",
            {{"availableVersion", "9.0"}, {"forcedTillVersion", "1.0"}, {"releaseNoteURL", "https://r"}});
  EXPECT_EQ(prefs.updateAvailable().availableVersion, shortVersionString());  // lacks downloadUrl
  storeJson("AppPreference.updateAvailable", {{"availableVersion", "9.0"},
                                              {"forcedTillVersion", "1.0"},
                                              {"releaseNoteURL", "https://r"},
                                              {"downloadUrl", "https://d"}});
  EXPECT_EQ(prefs.updateAvailable().availableVersion, "9.0");
}

TEST_F(AppPreferencesTest, LastConnectionNeedsEveryFieldButTheNasIdentifier) {
  // The server is embedded through its own JSON encoding.
  VelaDataFetcher::Server server("PL", "Poland", VelaDataFetcher::ServerType::Country, "PL");
  Json stored = {{"selectedInterface", "Recent"},      {"connectVia", "Country"},
                 {"selectedInterfaceScreen", "Dashboard"}, {"connectionInitiatedBy", "User"},
                 {"server", server},                  {"dialedWithQRServer", false},
                 {"isDialedWithOVPNObfuscatedServer", true}};
  storeJson("AppPreference.lastConnection", stored);
  auto last = prefs.lastConnection();
  ASSERT_TRUE(last);
  EXPECT_EQ(last->nasIdentifier, std::nullopt);
  EXPECT_EQ(last->server.name, "Poland");
  EXPECT_EQ(last->connectVia, Vela::ConnectVia::Country);

  // Removing one required field, or giving an unknown connectVia value, makes the whole record
  // unreadable.
  stored.erase("dialedWithQRServer");
  storeJson("AppPreference.lastConnection", stored);
  EXPECT_FALSE(prefs.lastConnection());
  stored["dialedWithQRServer"] = true;
  stored["connectVia"] = "Nowhere";
  storeJson("AppPreference.lastConnection", stored);
  EXPECT_FALSE(prefs.lastConnection());
}

TEST_F(AppPreferencesTest, AppearanceOutsideTheOptionsReadsDark) {
  // Stored values 0 to 2 read back as stored, and any other value, above or below that range,
  // reads as 2.
  const std::pair<std::int64_t, std::int64_t> cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {-1, 2}};
  for (auto [stored, read] : cases) {
    prefs.setAppearance(stored);
    EXPECT_EQ(prefs.appearance(), read) << stored;
  }
}

TEST_F(AppPreferencesTest, ExtensionStatusAnnouncesReadinessWithTheNewValueStored) {
  std::vector<bool> posts;
  std::optional<int> seenInHandler;
  auto obs = platform::NotificationCenter::defaultCenter().addObserver(
      kExtensionStatusChangedNotification, [&](const platform::Notification& n) {
        // The notification object is a bool saying whether the extension is ready. The handler
        // also reads the preference to show the new value is stored before the post.
        posts.push_back(*n.objectAs<bool>());
        seenInHandler = AppPreferences().wgSystemExtensionStatus();
      });
  prefs.setWgSystemExtensionStatus(1);
  EXPECT_EQ(seenInHandler, 1);
  prefs.setOpenVPNSystemExtensionStatus(3);
  // Status 1 posts true and status 3 posts false.
  EXPECT_EQ(posts, (std::vector<bool>{true, false}));
  env.defaults().setInteger("AppPreference.wgSystemExtensionStatus", 9);
  // A stored status outside the known values reads as none.
  EXPECT_EQ(prefs.wgSystemExtensionStatus(), std::nullopt);
}

TEST_F(AppPreferencesTest, DataStoreVersionWritesTheBuildValueWhenUnset) {
  // The first read writes the build's data store version into defaults, so later reads find it
  // already set.
  EXPECT_EQ(prefs.dataStoreVersion(), dataStoreVersion());
  EXPECT_EQ(env.defaults().integerForKey("AppPreference.dataStoreVersion"), dataStoreVersion());
  prefs.setDataStoreVersion(7);
  EXPECT_EQ(prefs.dataStoreVersion(), 7);
}

TEST_F(AppPreferencesTest, KeychainValuesAndInstallTimeAreScopedAsStored) {
  EXPECT_EQ(prefs.apiKeychainValue("dialer-api/authorization"), "");
  prefs.setApiKeychainValue("token", "dialer-api/authorization");
  // The keychain key joins a fixed prefix, the release code, _API_ and the scope.
  EXPECT_EQ(env.keychain().read("AppPreferences" + releaseCode() + "_API_dialer-api/authorization"), "token");

  auto when = platform::dateFromAbsoluteTime(1000);
  env.defaults().setDate(".appInstallTime", when);
  EXPECT_EQ(prefs.appInstallTime(), when);
  // Once a VPN username is stored, the install time reads as none even though a date is still
  // stored.
  env.defaults().setString("UserPreferences.vpnUsername", "alice");
  EXPECT_EQ(prefs.appInstallTime(), std::nullopt);
}

TEST_F(AppPreferencesTest, ActiveDomainDefaultsToTheBuildHostsAndNormalisesStoredOnes) {
  EXPECT_EQ(prefs.activeDomain(), AppPreferences::defaultDomain());
  storeJson("AppPreference.activeDomain", {{"authTokenUrl", "https://auth.alt/"}, {"servicesUrl", "api.alt"}});
  // Stored hosts are normalised, so the auth URL loses its scheme and trailing slash.
  EXPECT_EQ(prefs.activeDomain(), (Domain{"auth.alt", "api.alt"}));
}

TEST_F(AppPreferencesTest, CountryCacheSkipsElementsThatDoNotDecode) {
  vela::VelaCountry pl;
  pl.country = "PL";
  pl.name = "Poland";
  prefs.setCountries(std::vector<vela::VelaCountry>{pl});
  auto array = *env.defaults().arrayForKey("AppPreference.countries");
  // An element that is data but not JSON is skipped, leaving only the valid country.
  array.push_back(platform::UserDefaults::dataValue(platform::bytesOf("not json")));
  env.defaults().set("AppPreference.countries", array);
  auto countries = prefs.countries();
  ASSERT_TRUE(countries);
  ASSERT_EQ(countries->size(), 1u);
  EXPECT_EQ(countries->front().name, "Poland");

  // An array with an element that is not data is no list of data at all.
  array.push_back(5);
  env.defaults().set("AppPreference.countries", array);
  EXPECT_FALSE(prefs.countries());
  // A plain string under the key also reads as no list.
  env.defaults().set("AppPreference.countries", "PL");
  EXPECT_FALSE(prefs.countries());
}
