#include "tests/unit/api/ApiFixture.hpp"

#include "app/api/DomainFronting.hpp"
#include "app/core/AppPreferences.hpp"
#include "app/core/EventTracker.hpp"
#include "app/core/User.hpp"
#include "platform/analytics/RecordingAnalytics.hpp"
#include "platform/foundation/Log.hpp"

namespace kestrova::test {
namespace {

using platform::Json;

class PipelineTest : public ApiTest {};

TEST_F(PipelineTest, HeadersAndParametersFollowTheEndpointTable) {
  signIn();
  const std::string token = AppManager::shared().iws_accessToken;
  // Each row gives whether the endpoint posts, the path the server should see, whether
  // authorisation headers are added and whether the six default parameters are sent. Some api
  // paths get no headers, and the remote config host gets neither headers nor defaults.
  struct Case {
    Endpoint endpoint;
    bool post;
    const char* path;
    bool headers;
    bool defaults;
  } cases[] = {
      {Endpoint::Profile, false, "/KestrovaVPN/user/profile/v3", true, true},
      {Endpoint::UserInfo1, false, "/KestrovaVPN/user/profile", true, true},
      {Endpoint::SubmitTicket, true, "/KestrovaVPN/ticket/create", true, true},
      {Endpoint::CheckUpdateMac, false, "/KestrovaVPN/app/latest/version/mac", false, true},
      {Endpoint::RestoreSubscription, true, "/KestrovaVPN/restore/purchase", false, true},
      {Endpoint::authToken, true, "/auth/token", false, true},
      {Endpoint::DownloadRemoteConfig, false, "/KestrovaVPN/mac-2.0/assets/v1/remoteconfig", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(caseName(c.endpoint));
    // Clearing before each case lets the size check prove that exactly one request went out, with
    // no refresh or retry.
    server.clearRequests();
    if (c.post) {
      post<Probe>(c.endpoint, Json{{"username", "bob"}});
    } else {
      get<Probe>(c.endpoint);
    }
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ(request.path, c.path);
    EXPECT_EQ(request.method, c.post ? "POST" : "GET");
    if (c.headers) {
      EXPECT_EQ(request.header("Authorization"), "Bearer " + token);
      EXPECT_EQ(request.header("Content-Type"), "application/json");
      // The Token header hashes a fixed prefix joined with a user name: the posted username when
      // there is one, otherwise the device id.
      std::string user = c.post ? "bob" : deviceId();
      EXPECT_EQ(request.header("Token"), standin::StandinServer::md5Hex("zantic" + user));
    } else {
      EXPECT_FALSE(request.header("Authorization"));
      EXPECT_FALSE(request.header("Token"));
    }
    // POST bodies carry parameters as JSON while GET sends them in the query, so both are gathered
    // into one object before the defaults are checked.
    Json sent = Json::object();
    if (c.post) {
      sent = Json::parse(request.body);
      EXPECT_EQ(sent["username"], "bob");
    } else {
      for (const auto& [name, value] : request.query) sent[name] = value;
    }
    // Each default key must be present exactly when the row expects defaults.
    for (const char* key : {"device_type", "device_id", "app_version", "release_type", "device_model", "locale"}) {
      EXPECT_EQ(sent.contains(key), c.defaults) << key;
    }
    if (c.defaults) {
      EXPECT_EQ(sent["device_type"], "mac");
      EXPECT_EQ(sent["app_version"], "2.4.1");
      EXPECT_EQ(sent["device_id"], deviceId());
    }
  }
}

TEST_F(PipelineTest, TokenHeaderUsesTheQueryUserName) {
  // A username given in the query replaces the device id in the Token hash.
  get<Probe>(Endpoint::Profile, Json{{"username", "alice"}});
  auto request = server.requestsTo("/KestrovaVPN/user/profile/v3").at(0);
  EXPECT_EQ(request.header("Token"), standin::StandinServer::md5Hex("zanticalice"));
}

TEST_F(PipelineTest, NonTextParameterDropsTheWholeQueryAndPlansGainTheVersion) {
  signIn();
  // One numeric value makes the whole parameter set non-text, so no query items are sent at all,
  // not just the numeric one.
  get<Probe>(Endpoint::Profile, Json{{"count", 3}});
  EXPECT_TRUE(server.requests().back().query.empty());

  // StorePlans gains a version parameter with the app version even though the caller passed none.
  get<Probe>(Endpoint::StorePlans);
  EXPECT_EQ(server.requests().back().queryValue("version"), "2.4.1");
}

TEST_F(PipelineTest, UnauthorisedAnswerRefreshesTokenForTheNextRequest) {
  signIn();
  server.rotateAccessToken("alice");  // the stored token is now stale
  // The refresh token is captured first because a successful refresh replaces it.
  std::string staleRefresh = AppManager::shared().iws_refreshToken;

  // The 401 comes back as an error in the app's own domain, with the HTTP status as its code.
  auto failed = get<BodyOnly<Probe>>(Endpoint::UserInfo1);
  ASSERT_FALSE(failed.isSuccess());
  EXPECT_EQ(failed.error().domain, kKestrovaVPNErrorDomain);
  EXPECT_EQ(failed.error().code, 401);

  auto refresh = server.requestsTo("/refresh/token");
  ASSERT_EQ(refresh.size(), 1u);
  // The refresh call sends the old refresh token and a realm, with no Authorization header.
  EXPECT_EQ(Json::parse(refresh[0].body), (Json{{"refresh_token", staleRefresh}, {"realm", "KestrovaVPN"}}));
  EXPECT_FALSE(refresh[0].header("Authorization"));
  EXPECT_EQ(server.requestsTo("/KestrovaVPN/user/profile").size(), 1u) << "the failed request is not repeated";

  auto account = server.account("alice").value();
  EXPECT_EQ(AppManager::shared().iws_accessToken, account.accessToken);
  EXPECT_EQ(AppManager::shared().iws_refreshToken, account.refreshToken);
  // After the refresh the new access token is held in memory, in defaults under oem-at and in the
  // keychain under the requesting endpoint's scope. For UserInfo1 that scope is the empty raw
  // value.
  EXPECT_EQ(env.defaults().stringForKey("oem-at"), account.accessToken);
  EXPECT_EQ(AppPreferences().apiKeychainValue("dialer-api/user").empty(), true) << "UserInfo1 has scope None";
  EXPECT_EQ(AppPreferences().apiKeychainValue(""), account.accessToken);

  // Only the next call uses the new token, and it succeeds with the account's data.
  auto next = get<BodyOnly<Probe>>(Endpoint::UserInfo1);
  ASSERT_TRUE(next.isSuccess());
  EXPECT_EQ(next.value().body.name, "Alice");
  EXPECT_EQ(server.requests().back().header("Authorization"), "Bearer " + account.accessToken);
}

TEST_F(PipelineTest, FailedRefreshLeavesTokensAndStillCompletesOnce) {
  signIn();
  server.rotateAccessToken("alice");
  std::string stale = AppManager::shared().iws_accessToken;
  // Each answer is a refresh the client must reject: an empty code, a non-empty code it cannot
  // use, and a body that is not JSON. In every case the stale token stays and the call still
  // returns a failed result.
  for (const char* answer : {R"({"header":{"response_code":200,"message":"OK"},"body":{"code":""}})",
                             R"({"header":{"response_code":200,"message":"OK"},"body":{"code":"bm90IGNpcGhlcg=="}})",
                             "not json"}) {
    server.setCannedResponse("/refresh/token", {200, answer});
    auto result = get<BodyOnly<Probe>>(Endpoint::UserInfo1);
    EXPECT_FALSE(result.isSuccess());
    EXPECT_EQ(AppManager::shared().iws_accessToken, stale) << answer;
  }
}

TEST_F(PipelineTest, RecordsResponseTimeAfterEachCompletionWithTheTablePath) {
  signIn();
  User().setClientId(4711);
  bool completed = false;
  // Starting from 99 means the check fails if the callback never ran; reading 0 inside it proves
  // the timing is recorded only after the completion.
  std::size_t timingsAtCompletion = 99;
  networking->networkRequest<Probe>(Endpoint::ReferAFriend, std::nullopt, std::nullopt, [&](Result<Probe>) {
    completed = true;
    timingsAtCompletion = timings.size();
  });
  ASSERT_TRUE(runLoopUntil(env.loop(), [&] { return completed; }));
  EXPECT_EQ(timingsAtCompletion, 0u);
  ASSERT_EQ(timings.size(), 1u);
  // The recorded path is the table's raw value with its placeholder and without the leading path
  // prefix, not the built path that carries 4711.
  EXPECT_EQ(timings[0].path, "/refer-a-friend/customer_id");
  EXPECT_EQ(timings[0].host, server.hostWithPort());
  EXPECT_GT(timings[0].ms, 0);
  EXPECT_EQ(server.requests().back().path, "/KestrovaVPN/refer-a-friend/4711");
}

TEST_F(PipelineTest, ResponseTimeGoesToAnalyticsAsEvent25ForSuccessAndFailure) {
  auto fake = std::make_shared<platform::analytics::RecordingAnalytics>();
  // The shared analytics instance is swapped for a recorder so the client's events can be read; it
  // is reset to null at the end.
  setAnalyticsInstance(fake);
  Networking client(platform::net::Session::shared(), nullptr);  // no recorder of its own
  signIn();
  // Only the v3 profile path is forced to answer 500, so the loop times one failing request and
  // one other.
  server.setCannedResponse("/KestrovaVPN/user/profile/v3", {500, "{}"});
  for (const char* path : {"/user/profile/v3", "/user/profile"}) {
    SCOPED_TRACE(path);
    fake->clear();
    bool completed = false;
    std::size_t trackedAtCompletion = 99;
    // The raw path is turned back into an endpoint, and that same raw path is what the event
    // reports.
    client.networkRequest<Probe>(*endpointFromRawValue(path), std::nullopt, std::nullopt, [&](Result<Probe>) {
      completed = true;
      trackedAtCompletion = fake->trackedNames().size();
    });
    ASSERT_TRUE(runLoopUntil(env.loop(), [&] { return completed; }));
    // Running until idle lets work queued after the completion finish before the events are read.
    env.loop().runUntilIdle();
    EXPECT_EQ(trackedAtCompletion, 0u) << "recorded after the completion";
    EXPECT_EQ(fake->trackedNames(), std::vector<std::string>{"app_api_response_time"});
    auto event = fake->lastTracked("app_api_response_time");
    ASSERT_TRUE(event && event->properties);
    const auto& properties = *event->properties;
    // The event carries exactly three properties: host, path and response_time.
    EXPECT_EQ(properties.size(), 3u);
    EXPECT_EQ(properties.at("host"), platform::analytics::Value(server.hostWithPort()));
    EXPECT_EQ(properties.at("path"), platform::analytics::Value(path));
    ASSERT_TRUE(properties.count("response_time"));
    EXPECT_GT(properties.at("response_time").encoded().get<double>(), 0.0);
  }
  setAnalyticsInstance(nullptr);
}

TEST_F(PipelineTest, AlternativeHostsAreTriedOnlyForFailuresWithoutAUsableStatus) {
  signIn();
  auto& fronting = DomainFronting::shared();
  // The active domain names the stand-in; the alternatives name closed ports.
  AppPreferences().setActiveDomain(Domain{"auth", server.hostWithPort()});
  // Both alternatives point at ports that refuse connections, so each attempt fails with no HTTP
  // status.
  BaseURL list;
  list.baseUrls = {Domain{"a", "127.0.0.1:1"}, Domain{"b", "127.0.0.1:2"}};
  fronting.domainData = list;

  // A 503 from the active host counts as a failure without a usable status, so the client moves on
  // through both alternatives.
  server.setCannedResponse("/KestrovaVPN/user/profile/v3", {503, "{}"});
  auto failed = get<Probe>(Endpoint::Profile);
  EXPECT_FALSE(failed.isSuccess());
  EXPECT_EQ(failed.error().code, platform::net::ErrorCode::CannotConnectToHost) << "the last attempt's error";
  // The whole call records one timing, even though it made three attempts.
  EXPECT_EQ(timings.size(), 1u);
  // Each attempt makes its host the active domain, so the call ends on the last alternative.
  EXPECT_EQ(AppPreferences().activeDomain().servicesUrl, "127.0.0.1:2");
  EXPECT_EQ(server.requestsTo("/KestrovaVPN/user/profile/v3").size(), 1u);

  // A 400 answer is final.
  AppPreferences().setActiveDomain(Domain{"auth", server.hostWithPort()});
  // A 400 with a header is returned as an error carrying that header's response code and message,
  // and no other host is tried.
  server.setCannedResponse("/KestrovaVPN/user/profile/v3", {400, R"({"header":{"response_code":1234,"message":"b"}})"});
  auto rejected = get<Probe>(Endpoint::Profile);
  EXPECT_EQ(rejected.error().code, 1234);
  EXPECT_EQ(rejected.error().description, "b");
  EXPECT_EQ(AppPreferences().activeDomain().servicesUrl, server.hostWithPort());
  // Clearing the shared list keeps it from affecting other tests.
  fronting.domainData.reset();
}

TEST(BaseURLTest, WalksTheListRoundRobin) {
  IsolatedEnvironment env;
  AppPreferences preferences;
  // Decoding strips the scheme and trailing slash from each host, as the first entry shows.
  BaseURL list = Json::parse(R"({"baseUrls":[{"authTokenUrl":"https://a-auth/","servicesUrl":"https://a.example/"},
                                             {"authTokenUrl":"b-auth","servicesUrl":"b.example"}]})")
                     .get<BaseURL>();
  EXPECT_EQ(list.baseUrls[0].servicesUrl, "a.example");
  std::string defaultHost = preferences.activeDomain().servicesUrl;
  // Starting from a URL on the default host, the walk moves to the first entry, keeps path and
  // query, and stores that entry as the active domain.
  auto first = list.nextURL("https://" + defaultHost + "/KestrovaVPN/x?q=1", preferences);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->absoluteString(), "https://a.example/KestrovaVPN/x?q=1");
  EXPECT_EQ(preferences.activeDomain().servicesUrl, "a.example");
  EXPECT_EQ(list.nextURL("https://a.example/p", preferences)->host, "b.example");
  // From the last entry nextURL returns nothing once, and the following call starts again at the
  // first entry.
  EXPECT_FALSE(list.nextURL("https://b.example/p", preferences));
  EXPECT_EQ(list.nextURL("https://b.example/p", preferences)->host, "a.example");

  // A record without baseUrls fails to decode, and an empty list never yields a URL.
  EXPECT_FALSE(platform::decodeJson<BaseURL>(Json::object()));
  BaseURL empty = Json::parse(R"({"baseUrls":[]})").get<BaseURL>();
  EXPECT_FALSE(empty.nextURL("https://x/p", preferences));
}

}  // namespace
}  // namespace kestrova::test
