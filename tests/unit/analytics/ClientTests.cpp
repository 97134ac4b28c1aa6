/*
 * Checks the analytics Client: queueing before and after initialisation, interval flushes, super
 * properties, timed events, identity, failed sends, queue limits and the geolocation switch.
 * FakeTransport records every post and calls its completion at once with a status the test sets,
 * so a flush and its outcome finish within the call. ScopedManualRunLoop gives the client a main
 * loop whose time moves only by advance, so flush intervals are hit exactly. Tests that flush by
 * hand initialise with an interval of 0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "platform/analytics/Client.hpp"
#include "platform/analytics/RecordingAnalytics.hpp"
#include "platform/foundation/ManualRunLoop.hpp"

using namespace platform;
using namespace platform::analytics;

namespace {

// Answers every batch with the status the test sets, at once.
class FakeTransport final : public Transport {
 public:
  // One captured post: the URL and the JSON array of events sent in it.
  struct Post {
    std::string url;
    Json body;
  };
  void post(const std::string& url, const Json& body,
            std::function<void(TransportResult)> completion) override {
    posts.push_back({url, body});
    // Completing inside post makes each send finish before flush or advance returns, so results
    // can be checked straight after.
    completion(result);
  }
  std::vector<Post> posts;
  TransportResult result{200, ""};
};

class AnalyticsClientTest : public ::testing::Test {
 protected:
  void initialize(double interval = 60) {
    // Passes this fixture's transport, so every send lands in transport->posts.
    client.initialize({"project-token", interval, "https://sink.test/track", transport});
  }
  // Concatenates the event arrays of all posts in order, so events split over several batches
  // compare as one list.
  Json sentEvents() const {
    Json all = Json::array();
    for (const auto& post : transport->posts) {
      for (const auto& event : post.body) all.push_back(event);
    }
    return all;
  }

  // The loop is declared before client, so the client is destroyed first, while its loop still
  // exists.
  ScopedManualRunLoop loop;
  std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
  Client client;
};

TEST_F(AnalyticsClientTest, EventsBeforeInitialisationAreKeptAndSentOnTheInterval) {
  client.track("app_launched", Properties{{"launch_time", 12.5}});
  // Without a token neither a manual flush nor 120 s of time sends anything, and the event stays
  // queued.
  client.flush();  // no token yet: nothing can go
  loop.advance(120);
  EXPECT_TRUE(transport->posts.empty());
  EXPECT_EQ(client.queuedCount(), 1u);

  initialize(60);
  client.track("app_connect", std::nullopt);
  // The flush comes exactly 60 s after initialisation. At 59 s nothing has been posted.
  loop.advance(59);
  EXPECT_TRUE(transport->posts.empty());
  loop.advance(1);
  ASSERT_EQ(transport->posts.size(), 1u);
  // The client appends ip=1 to the configured URL.
  EXPECT_EQ(transport->posts[0].url, "https://sink.test/track?ip=1");

  Json events = sentEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["event"], "app_launched");
  EXPECT_EQ(events[0]["properties"]["launch_time"], 12.5);
  EXPECT_EQ(events[1]["event"], "app_connect");
  for (const auto& event : events) {
    EXPECT_EQ(event["properties"]["token"], "project-token");
    EXPECT_EQ(event["properties"]["distinct_id"], client.distinctId());
    EXPECT_TRUE(event["properties"]["time"].is_number());
  }
  EXPECT_EQ(client.queuedCount(), 0u);
  EXPECT_FALSE(client.initialize({"other", 1, "", transport})) << "only the first initialisation counts";
}

TEST_F(AnalyticsClientTest, SuperPropertiesMergeUnderEventPropertiesUntilCleared) {
  initialize(0);
  // The second registration overrides test_group and keeps locale.
  client.registerSuperProperties({{"locale", "pl"}, {"test_group", "GroupA"}});
  client.registerSuperProperties({{"test_group", "GroupB"}});
  Date installed = dateFromTimeIntervalSince1970(1700000000.25);
  // The event's own locale, en, is expected to win over the super property pl.
  client.track("app_install", Properties{{"time", installed}, {"locale", "en"}});
  // Super properties are cleared before the second track, so app_logout carries neither one.
  client.clearSuperProperties();
  client.track("app_logout", std::nullopt);
  client.flush();

  Json events = sentEvents();
  ASSERT_EQ(events.size(), 2u);
  const Json& first = events[0]["properties"];
  EXPECT_EQ(first["test_group"], "GroupB");
  EXPECT_EQ(first["locale"], "en") << "the event's own value wins";
  EXPECT_EQ(first["time"], "2023-11-14T22:13:20.250Z") << "a date goes as ISO 8601 text";
  EXPECT_FALSE(events[1]["properties"].contains("test_group"));
  EXPECT_FALSE(events[1]["properties"].contains("locale"));
}

TEST_F(AnalyticsClientTest, TimedEventCarriesDurationOnlyOnce) {
  initialize(0);
  // time starts a timer for this event name. The first track 2.5 s later carries $duration 2.5 and
  // ends the timer, so the repeat has no duration and neither does the other event.
  client.time("app_location_load_time");
  loop.advance(2.5);
  client.track("app_location_load_time", std::nullopt);
  client.track("app_location_load_time", std::nullopt);
  client.track("app_other", std::nullopt);
  client.flush();

  Json events = sentEvents();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_DOUBLE_EQ(events[0]["properties"]["$duration"].get<double>(), 2.5);
  EXPECT_FALSE(events[1]["properties"].contains("$duration"));
  EXPECT_FALSE(events[2]["properties"].contains("$duration"));
}

TEST_F(AnalyticsClientTest, IdentifyAndResetChangeTheIdentityOfLaterEvents) {
  initialize(0);
  std::string anonymous = client.distinctId();
  EXPECT_FALSE(anonymous.empty());
  bool identified = false;
  // The completion is expected to have run by the time identify returns, since identified is
  // checked at once.
  client.identify("uuid-42", true, [&] { identified = true; });
  EXPECT_TRUE(identified);
  client.registerSuperProperties({{"username", "vpnuser"}});
  // This timer is started before the reset. The app_ttc event tracked after the reset must not
  // carry a duration.
  client.time("app_ttc");
  client.track("app_logged_in", std::nullopt);

  bool wasReset = false;
  client.reset([&] { wasReset = true; });
  EXPECT_TRUE(wasReset);
  EXPECT_TRUE(client.superProperties().empty());
  client.track("app_ttc", std::nullopt);
  client.flush();

  Json events = sentEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["properties"]["distinct_id"], "uuid-42");
  EXPECT_EQ(events[0]["properties"]["username"], "vpnuser");
  const Json& after = events[1]["properties"];
  EXPECT_NE(after["distinct_id"], "uuid-42");
  // After the reset distinct_id is neither the identified id nor the first anonymous one, so the
  // reset makes a new id.
  EXPECT_NE(after["distinct_id"], anonymous);
  EXPECT_FALSE(after.contains("username"));
  EXPECT_FALSE(after.contains("$duration")) << "reset drops running timers";
}

TEST_F(AnalyticsClientTest, FailedBatchIsKeptAndLargeQueuesGoInBatches) {
  initialize(60);
  // With 120 events queued and a 503 answer, only one batch of kBatchSize is tried, it fails, and
  // all 120 events stay queued.
  for (int i = 0; i < 120; ++i) client.track("app_ping_time", Properties{{"n", i}});
  transport->result = {503, ""};
  loop.advance(60);
  ASSERT_EQ(transport->posts.size(), 1u);
  EXPECT_EQ(transport->posts[0].body.size(), Client::kBatchSize);
  EXPECT_EQ(client.queuedCount(), 120u) << "nothing is lost on a failed send";

  transport->posts.clear();
  transport->result = {200, ""};
  // With a 200 answer, one interval sends the whole queue across three posts and keeps the events
  // in tracking order.
  loop.advance(60);
  ASSERT_EQ(transport->posts.size(), 3u);
  Json events = sentEvents();
  ASSERT_EQ(events.size(), 120u);
  for (int i = 0; i < 120; ++i) EXPECT_EQ(events[i]["properties"]["n"], i) << "order kept";
  EXPECT_EQ(client.queuedCount(), 0u);
}

TEST_F(AnalyticsClientTest, QueueKeepsTheNewestEventsWhenFull) {
  initialize(0);
  // While the transport answers as offline, kMaxQueued + 5 tracks leave only kMaxQueued events
  // queued. The first event sent has n = 5, so the five oldest were dropped.
  transport->result = {0, "offline"};
  for (std::size_t i = 0; i < Client::kMaxQueued + 5; ++i) client.track("e", Properties{{"n", i}});
  EXPECT_EQ(client.queuedCount(), Client::kMaxQueued);
  transport->result = {200, ""};
  client.flush();
  EXPECT_EQ(sentEvents()[0]["properties"]["n"], 5);
}

TEST_F(AnalyticsClientTest, GeolocationSwitchIsSentWithTheBatch) {
  initialize(0);
  client.setUseIPAddressForGeoLocation(false);
  client.track("app_connected", std::nullopt);
  client.flush();
  ASSERT_EQ(transport->posts.size(), 1u);
  // Turning geolocation off changes the query to ip=0.
  EXPECT_EQ(transport->posts[0].url, "https://sink.test/track?ip=0");
}

TEST(AnalyticsClientLifetime, FlushTimerOutlivingItsClientDoesNothing) {
  ScopedManualRunLoop loop;
  auto transport = std::make_shared<FakeTransport>();
  {
    // The client is destroyed while its 10 s flush timer is still pending. Advancing to 30 s must
    // post nothing and leave nothing pending on the loop.
    Client client;
    client.initialize({"t", 10, "https://sink.test/track", transport});
    client.track("e", std::nullopt);
  }
  loop.advance(30);
  EXPECT_TRUE(transport->posts.empty());
  EXPECT_EQ(loop.loop().pendingCount(), 0u) << "the orphaned timer removes itself";
}

TEST(AnalyticsClientMain, ProcessWideInstanceExistsBeforeInitialisation) {
  // mainInstance returns the same shared client on each call, and that client already queues
  // events before it is initialised.
  auto first = Client::mainInstance();
  EXPECT_EQ(first, Client::mainInstance());
  EXPECT_FALSE(first->isInitialized());
  first->track("app_launched", std::nullopt);
  EXPECT_EQ(first->queuedCount(), 1u);
  // After nullptr is set, the next mainInstance call yields a different instance. The second reset
  // clears that instance too.
  Client::setMainInstance(nullptr);
  EXPECT_NE(Client::mainInstance(), first);
  Client::setMainInstance(nullptr);
}

TEST(RecordingAnalyticsTest, RecordsCallsAndKeepsState) {
  RecordingAnalytics fake;
  fake.registerSuperProperties({{"locale", "pl"}});
  fake.setUseIPAddressForGeoLocation(false);
  fake.track("app_connect", Properties{{"a", 1}});
  fake.identify("id", true, nullptr);
  fake.reset(nullptr);
  fake.track("app_logout", std::nullopt);

  // Six calls are recorded: super properties, the geolocation switch, two tracks, identify and
  // reset, with identify fourth.
  EXPECT_EQ(fake.calls().size(), 6u);
  EXPECT_EQ(fake.calls()[3].kind, RecordingAnalytics::Kind::Identify);
  EXPECT_TRUE(fake.calls()[3].flag);
  EXPECT_EQ(fake.trackedNames(), (std::vector<std::string>{"app_connect", "app_logout"}));
  // Each track records the super properties in force at that moment: locale pl for app_connect,
  // and none after the reset.
  EXPECT_EQ(fake.lastTracked("app_connect")->superProperties.at("locale"), Value("pl"));
  EXPECT_TRUE(fake.lastTracked("app_logout")->superProperties.empty());
  EXPECT_EQ(fake.useIPAddressForGeoLocation(), false);
  EXPECT_FALSE(fake.distinctId());
}

}  // namespace
