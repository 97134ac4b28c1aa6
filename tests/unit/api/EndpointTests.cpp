/*
 * Checks the endpoint table through its public helpers: URL building from the service-host map,
 * raw-value and scope lookups, and the default request parameters merged into calls. Before each
 * test the fixture stores a host map in the bundle info, so every expected URL below depends on
 * those four host strings. The isolated environment keeps user, defaults and bundle changes from
 * reaching other tests.
 */
#include <gtest/gtest.h>

#include "app/api/Endpoint.hpp"
#include "app/api/Networking.hpp"
#include "app/core/User.hpp"
#include "tests/support/TestEnvironment.hpp"

namespace kestrova {
namespace {

class EndpointTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The api host carries a port, so the expected URLs show that a port in the map is kept in the
    // built URL; each key serves its own group of endpoints.
    env.bundle().setInfoValue("Service Hosts", {{"api", "api.test:8443"}, {"assets", "assets.test"},
                                                {"remoteConfig", "cdn.test"}, {"receipts", "receipts.test"}});
  }
  test::IsolatedEnvironment env;
};

TEST_F(EndpointTest, BuildsUrlsFromTheTable) {
  struct Case {
    Endpoint endpoint;
    const char* url;
  } cases[] = {
      {Endpoint::Login, "https://api.test:8443/KestrovaVPN/user/login/v3"},
      {Endpoint::authToken, "https://api.test:8443/auth/token"},
      {Endpoint::VerifyReceipt, "https://receipts.test/verifyReceipt"},
      {Endpoint::DownloadUpdate, "https://assets.test/KestrovaVPN/macOS/Kestrova.pkg"},
      {Endpoint::DownloadRemoteConfig, "https://cdn.test/KestrovaVPN/mac-2.0/assets/v1/remoteconfig"},
      {Endpoint::ReferAFriend, "https://api.test:8443/KestrovaVPN/refer-a-friend/0"},
  };
  for (const auto& c : cases) {
    // caseName labels a failing row with its endpoint, so the loop reports which case broke.
    EXPECT_EQ(Networking::buildURL(c.endpoint, std::nullopt).absoluteString(), c.url) << caseName(c.endpoint);
  }
  // With no client id set, ReferAFriend ends in 0. After the id is set to 4711 the same call gives
  // 4711, so the id is read each time a URL is built.
  User().setClientId(4711);
  EXPECT_EQ(Networking::buildURL(Endpoint::ReferAFriend, std::nullopt).path, "/KestrovaVPN/refer-a-friend/4711");

  // Query text is percent-encoded: the space in "x y" becomes %20, giving a=1&b=x%20y.
  auto url = Networking::buildURL(Endpoint::Profile, Networking::TextParameters{{"a", "1"}, {"b", "x y"}});
  ASSERT_TRUE(url.queryItems);
  EXPECT_EQ(url.queryItems->size(), 2u);
  EXPECT_EQ(url.absoluteString(), "https://api.test:8443/KestrovaVPN/user/profile/v3?a=1&b=x%20y");
}

TEST_F(EndpointTest, TableHasEveryCaseOnceWithItsHostAndScope) {
  std::set<std::string> raws;
  // Casting each index below kEndpointCount relies on the enum values running from zero without
  // gaps. The round trip and the set size together show that every raw value maps back to its own
  // case and that no two cases share one.
  for (int i = 0; i < kEndpointCount; ++i) {
    auto endpoint = static_cast<Endpoint>(i);
    EXPECT_EQ(endpointFromRawValue(rawValue(endpoint)), endpoint);
    raws.insert(std::string(rawValue(endpoint)));
  }
  EXPECT_EQ(raws.size(), static_cast<std::size_t>(kEndpointCount));
  // A path that no row holds exactly gives no endpoint.
  EXPECT_FALSE(endpointFromRawValue("/user/login"));
  EXPECT_EQ(hostOf(Endpoint::Password), Host::FusionAuth);
  EXPECT_EQ(hostOf(Endpoint::DownloadUpdateBeta), Host::S3);
  EXPECT_EQ(scopeOf(Endpoint::UserInfo), AccessTokenScope::FAUser);
  EXPECT_EQ(rawValue(scopeOf(Endpoint::Profile)), "dialer-api/user");
  // An empty raw value maps to the None scope, while a string that is only a prefix of a real
  // scope is rejected.
  EXPECT_EQ(accessTokenScopeFromRawValue(""), AccessTokenScope::None);
  EXPECT_FALSE(accessTokenScopeFromRawValue("dialer-api"));
}

TEST_F(EndpointTest, DefaultParametersIdentifyDeviceAndApplication) {
  auto parameters = defaultRequestParameters();
  EXPECT_EQ(parameters["device_type"], "mac");
  EXPECT_EQ(parameters["release_type"], "beta");
  EXPECT_EQ(parameters["locale"], "pl");
  EXPECT_EQ(parameters["device_id"], deviceId());
  EXPECT_EQ(parameters["device_model"], deviceModel());
  // Six keys in all: app_version is the one not checked here.
  EXPECT_EQ(parameters.size(), 6u);
  EXPECT_FALSE(deviceId().empty());
  EXPECT_EQ(deviceId(), deviceId()) << "stable across calls";

  // A preferred language stored in defaults replaces the locale that otherwise comes from the
  // environment.
  env.defaults().setString("AppPreference.preferredLanguageCode", "en");
  EXPECT_EQ(defaultRequestParameters()["locale"], "en");
}

TEST_F(EndpointTest, CallerParametersOverrideDefaultsOnlyForTheApiHosts) {
  auto merged = Networking::mergedParameters(Endpoint::Login, platform::Json{{"locale", "de"}, {"x", 1}});
  EXPECT_EQ(merged["locale"], "de");
  EXPECT_EQ(merged["device_type"], "mac");
  // VerifyReceipt goes to the receipts host, so its parameters pass through unchanged with no
  // defaults added.
  EXPECT_EQ(Networking::mergedParameters(Endpoint::VerifyReceipt, platform::Json{{"x", "1"}}),
            (platform::Json{{"x", "1"}}));
  EXPECT_FALSE(Networking::textParameters(merged)) << "a number makes the whole query absent";
}

}  // namespace
}  // namespace kestrova
