/*
 * Runs an EventTracker's events through the analytics Client over real HTTP to a local
 * StandinServer and checks that they arrive there as batches. SetUp starts the server, points the
 * analytics host entry in the bundle's info at it, and sets the CA file the server uses as the
 * trusted certificate. It then initialises the client with the app's token and flush interval. The
 * manual loop's advance triggers flushes, but HTTP answers arrive on a worker thread. runLoopUntil
 * therefore keeps draining the loop in real time until the result shows.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "app/core/EventTracker.hpp"
#include "platform/analytics/Client.hpp"
#include "standin/StandinServer.hpp"
#include "platform/foundation/Log.hpp"
#include "tests/support/TestEnvironment.hpp"

using namespace kestrova;
using kestrova::standin::StandinServer;
using platform::Json;

namespace {

// Runs the manual main loop until the condition holds or a real-time
// deadline passes (answers arrive from the HTTP worker thread).
bool runLoopUntil(platform::ManualRunLoop& loop, const std::function<bool()>& condition) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (std::chrono::steady_clock::now() < deadline) {
    loop.runUntilIdle();
    if (condition()) return true;
    std::this_thread::yield();
  }
  // The condition is checked once more after the 15 s deadline, so a result that landed during the
  // last pass still counts.
  return condition();
}

// A loopback port nobody listens on: bound once by the kernel's choice, then released.
int unusedLoopbackPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = -1;
  // The port is zero, so bind lets the kernel pick a free one, which getsockname reads back.
  // Closing the socket then frees the port. If bind or getsockname fails, the function returns -1,
  // and the caller's ASSERT_GT catches that.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

class AnalyticsSinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.start());
    pointAnalyticsAt(server.hostWithPort());
    env.bundle().setInfoValue("Trusted CA Certificate", standin::defaultCAFile().string());
    client->initialize({kAnalyticsProjectToken, kAnalyticsFlushInterval, "", nullptr, nullptr});
  }

  void pointAnalyticsAt(const std::string& host) {
    // The existing Service Hosts object is read, or an empty one is started, and only the
    // analytics entry is replaced, so other hosts are kept.
    Json hosts = env.bundle().infoValue("Service Hosts").value_or(Json::object());
    hosts["analytics"] = host;
    env.bundle().setInfoValue("Service Hosts", hosts);
  }

  test::IsolatedEnvironment env;
  StandinServer server;
  std::shared_ptr<platform::analytics::Client> client = std::make_shared<platform::analytics::Client>();
};

TEST_F(AnalyticsSinkTest, TrackedEventsReachTheSinkAsOneBatchOnTheFlushInterval) {
  // The preferred language set here is what the events' locale property is expected to carry.
  AppPreferences().setPreferredLanguageCode("en");
  EventTracker tracker(client, AppPreferences(), PreservedPreferences());
  tracker.identify("uuid-7", "vpn_user", true);
  tracker.track(EventTracker::Event::appLaunched, EventTracker::Properties{{"launch_time", 812.5}});
  tracker.track(EventTracker::Event::appConnected, EventTracker::Properties{{"protocol", "IKEv2"}});
  // Logout: the identity and the super properties go.
  tracker.mixpanel().reset(nullptr);
  tracker.mixpanel().clearSuperProperties();
  tracker.track(EventTracker::Event::appLogout);

  // One second short of the interval nothing has reached the server. The last second fires the
  // flush, which then completes on the HTTP thread.
  env.loop().advance(kAnalyticsFlushInterval - 1);
  EXPECT_TRUE(server.analyticsBatches().empty()) << "nothing before the interval";
  env.loop().advance(1);
  ASSERT_TRUE(runLoopUntil(env.loop(), [&] { return client->queuedCount() == 0; }));

  auto batches = server.analyticsBatches();
  ASSERT_EQ(batches.size(), 1u);
  const Json& batch = batches[0];
  // All three events, from before and after the logout, go out together. The single request to the
  // track path is checked at the end.
  ASSERT_EQ(batch.size(), 3u);
  EXPECT_EQ(batch[0]["event"], "app_launched");
  EXPECT_EQ(batch[0]["properties"]["launch_time"], 812.5);
  EXPECT_EQ(batch[1]["event"], "app_connected");
  EXPECT_EQ(batch[1]["properties"]["protocol"], "IKEv2");
  EXPECT_EQ(batch[1]["properties"]["time"], 1699920000.0) << "day stamp of the test clock's day";
  // The two events tracked before the reset carry the token, the identity from identify, and the
  // properties taken from the preferences.
  for (int i = 0; i < 2; ++i) {
    const Json& properties = batch[i]["properties"];
    EXPECT_EQ(properties["token"], "zantic");
    EXPECT_EQ(properties["distinct_id"], "uuid-7");
    EXPECT_EQ(properties["username"], "vpn_user");
    EXPECT_EQ(properties["test_group"], "GroupB");
    EXPECT_EQ(properties["locale"], "en");
    EXPECT_EQ(properties["app_release_code"], "PRODUCTION");
  }
  // After the reset the token remains, but distinct_id has changed and username and locale are
  // gone.
  const Json& afterLogout = batch[2]["properties"];
  EXPECT_EQ(batch[2]["event"], "app_logout");
  EXPECT_EQ(afterLogout["token"], "zantic");
  EXPECT_NE(afterLogout["distinct_id"], "uuid-7");
  EXPECT_FALSE(afterLogout.contains("username"));
  EXPECT_FALSE(afterLogout.contains("locale"));

  auto requests = server.requestsTo(standin::kAnalyticsTrackPath);
  ASSERT_EQ(requests.size(), 1u);
  // The query carries ip=1 because the geolocation switch was never turned off.
  EXPECT_EQ(requests[0].queryValue("ip"), "1");
}

TEST_F(AnalyticsSinkTest, EventsKeptWhileTheSinkIsUnreachableArriveOnTheNextInterval) {
  // The first flush goes to a port with no listener. The failure is seen through its log line, and
  // the event must stay queued.
  int closedPort = unusedLoopbackPort();
  ASSERT_GT(closedPort, 0);
  pointAnalyticsAt("127.0.0.1:" + std::to_string(closedPort));
  EventTracker tracker(client, AppPreferences(), PreservedPreferences());
  tracker.track(EventTracker::Event::appLogout);

  platform::LogCapture log;
  env.loop().advance(kAnalyticsFlushInterval);
  ASSERT_TRUE(runLoopUntil(env.loop(), [&] { return log.contains("Sending events failed"); }));
  EXPECT_EQ(client->queuedCount(), 1u);

  // The next flush uses the restored host, so the kept event arrives at the server in a batch of
  // its own.
  pointAnalyticsAt(server.hostWithPort());
  env.loop().advance(kAnalyticsFlushInterval);
  ASSERT_TRUE(runLoopUntil(env.loop(), [&] { return client->queuedCount() == 0; }));
  auto batches = server.analyticsBatches();
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_EQ(batches[0][0]["event"], "app_logout");
}

}  // namespace
