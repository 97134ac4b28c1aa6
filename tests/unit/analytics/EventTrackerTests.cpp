/*
 * Checks the event catalogue and how EventTracker turns tracked events into calls on a recording
 * analytics fake. The EventTrackerTest fixture owns an IsolatedEnvironment, whose bundle, defaults
 * and manual clock the tests set, and one shared RecordingAnalytics that every tracker it builds
 * writes to. trackedProperties tracks one event and reads back the dictionary the fake last
 * recorded under that event's name. This lets each test compare the final properties after day
 * stamping, ip insertion and value conversion. Building a tracker already registers super
 * properties, so tests that count calls clear the fake after construction.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/core/EventTracker.hpp"
#include "platform/analytics/Client.hpp"
#include "platform/analytics/RecordingAnalytics.hpp"
#include "tests/support/TestEnvironment.hpp"

using namespace kestrova;
using platform::analytics::RecordingAnalytics;
using platform::analytics::Value;
using Event = EventTracker::Event;

namespace {

// The manual clock starts at 1.7e9 s since 1970: 2023-11-14T22:13:20Z.
constexpr double kMidnightOfTestDay = 1699920000.0;

class EventTrackerTest : public ::testing::Test {
 protected:
  // Each call builds a new tracker from freshly constructed preference objects, so the
  // registration done at construction runs again and reads whatever the test stored just before.
  EventTracker makeTracker() { return EventTracker(fake, AppPreferences(), PreservedPreferences()); }
  platform::analytics::Properties trackedProperties(Event event, std::optional<EventTracker::Properties> properties) {
    makeTracker().track(event, std::move(properties));
    // The lookup goes by the event's catalogue name, so it only sees the most recent track of that
    // name.
    auto tracked = fake->lastTracked(std::string(EventTracker::name(event)));
    EXPECT_TRUE(tracked && tracked->properties);
    // A missing record is reported by the EXPECT above, and an empty dictionary is returned so
    // that later indexing shows up as a plain mismatch instead of a dereference of nothing.
    return tracked && tracked->properties ? *tracked->properties : platform::analytics::Properties{};
  }

  test::IsolatedEnvironment env;
  std::shared_ptr<RecordingAnalytics> fake = std::make_shared<RecordingAnalytics>();
};

// The samples run from the first identifier 0 to the last, 171. The final two checks cover one
// name not sampled by number and the enum value of the last case.
TEST(EventCatalogue, IdentifiersMapToTheirNames) {
  const std::pair<int, const char*> samples[] = {
      {0, "app_launched"},
      {1, "app_connected"},
      {10, "app_utc"},
      {24, "app_cancelled"},
      {25, "app_api_response_time"},
      {28, "app_location_load_time"},
      {79, "app_done_kill_dedicatedip_session"},
      {99, "app_view_connection_over_connection_popup"},
      {136, "app_fail_fetch_user_details"},
      {144, "app_request_swap_token"},
      {170, "app_install"},
      {171, "app_view_troubleshoot_app_error_screen"},
  };
  for (const auto& [identifier, name] : samples) {
    auto event = EventTracker::eventWithIdentifier(identifier);
    // ASSERT ends this sample when no event exists for the identifier, because the next line
    // dereferences the result.
    ASSERT_TRUE(event) << identifier;
    EXPECT_EQ(EventTracker::name(*event), name) << identifier;
  }
  EXPECT_EQ(EventTracker::name(Event::appTtc), "app_ttc");
  EXPECT_EQ(static_cast<int>(Event::appViewTroubleshootAppErrorScreen), 171);
}

// Walks every identifier below kEventCount and dereferences each result, so every identifier in
// that range must name an event. 172 distinct entries in the set means no two identifiers share a
// name. Identifiers 172 and -1 fall just outside the catalogue on either side.
TEST(EventCatalogue, NamesAreUniqueAndPrefixedAndEndAt171) {
  std::set<std::string_view> names;
  for (int identifier = 0; identifier < EventTracker::kEventCount; ++identifier) {
    auto name = EventTracker::name(*EventTracker::eventWithIdentifier(identifier));
    EXPECT_TRUE(name.starts_with("app_")) << identifier << " " << name;
    names.insert(name);
  }
  EXPECT_EQ(names.size(), 172u);
  EXPECT_FALSE(EventTracker::eventWithIdentifier(172));
  EXPECT_FALSE(EventTracker::eventWithIdentifier(-1));
}

// Each case sets or removes the bundle's Release Code, stores the preferred language and the test
// group, then builds a tracker and reads what it registered. A missing key registers PRODUCTION.
// With no preferred language the locale comes out as pl in this environment. groupB true registers
// GroupB and false registers GroupA.
TEST_F(EventTrackerTest, InitRegistersReleaseCodeTestGroupAndLocale) {
  struct Case {
    std::optional<std::string> releaseCode;  // nothing: key absent
    std::optional<std::string> language;
    bool groupB;
    std::string expectedRelease, expectedLocale, expectedGroup;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, false, "PRODUCTION", "pl", "GroupA"},
      {"BETA", "en", true, "BETA", "en", "GroupB"},
      {"PRODUCTION", "pt-BR", false, "PRODUCTION", "pt-BR", "GroupA"},
  };
  for (const auto& c : cases) {
    // Clearing per case makes superProperties and the call count describe only this case's
    // tracker.
    fake->clear();
    if (c.releaseCode) {
      env.bundle().setInfoValue("Release Code", *c.releaseCode);
    } else {
      env.bundle().removeInfoValue("Release Code");
    }
    AppPreferences().setPreferredLanguageCode(c.language);
    PreservedPreferences().setUserTestGroup(c.groupB);
    makeTracker();
    auto super = fake->superProperties();
    EXPECT_EQ(super["app_release_code"], Value(c.expectedRelease));
    EXPECT_EQ(super["locale"], Value(c.expectedLocale));
    EXPECT_EQ(super["test_group"], Value(c.expectedGroup));
    // One call means release code, locale and group go in a single registration, not one call
    // each.
    EXPECT_EQ(fake->calls().size(), 1u) << "one registration";
  }
}

// With no stored group the first tracker draws one of the two. The second tracker, built after
// clearing the fake, must register the same value, which shows the drawn group is stored and read
// back rather than drawn again.
TEST_F(EventTrackerTest, InitDrawsAndKeepsATestGroupForANewAccount) {
  makeTracker();
  auto drawn = fake->superProperties()["test_group"];
  EXPECT_TRUE(drawn == Value("GroupA") || drawn == Value("GroupB"));
  fake->clear();
  makeTracker();
  EXPECT_EQ(fake->superProperties()["test_group"], drawn) << "later trackers see the stored group";
}

// For these seven connection events the caller's time 123.0 is replaced by the start of the
// current UTC day, and that stamp is also added when no properties are passed; other keys such as
// reason survive. For the other events the caller's time passes through unchanged, and nothing
// adds a time key of its own.
TEST_F(EventTrackerTest, ConnectionEventsCarryTheDayStampOthersKeepTheCallersTime) {
  const Event dayStamped[] = {Event::appConnected, Event::appDisconnected, Event::appUtc, Event::appConnect,
                              Event::appUtb,       Event::appTtc,          Event::appCancelled};
  for (Event event : dayStamped) {
    auto properties = trackedProperties(event, EventTracker::Properties{{"time", 123.0}, {"reason", "x"}});
    EXPECT_EQ(properties["time"], Value(kMidnightOfTestDay)) << EventTracker::name(event);
    EXPECT_EQ(properties["reason"], Value("x"));
    EXPECT_EQ(trackedProperties(event, std::nullopt)["time"], Value(kMidnightOfTestDay));
  }
  const Event others[] = {Event::appLaunched, Event::appLoggedIn, Event::appApiResponseTime};
  for (Event event : others) {
    EXPECT_EQ(trackedProperties(event, EventTracker::Properties{{"time", 123.0}})["time"], Value(123.0));
    EXPECT_FALSE(trackedProperties(event, std::nullopt).contains("time"));
  }
}

TEST_F(EventTrackerTest, DayStampFollowsTheUtcDayAcrossMidnight) {
  // Half a second before the next UTC day still stamps kMidnightOfTestDay. After advancing 0.5 s
  // the stamp moves to kMidnightOfTestDay + 86400, so the boundary instant itself belongs to the
  // new day.
  env.clock().set(platform::dateFromTimeIntervalSince1970(kMidnightOfTestDay + 86399.5));
  EXPECT_EQ(trackedProperties(Event::appConnect, std::nullopt)["time"], Value(kMidnightOfTestDay));
  env.clock().advance(0.5);
  EXPECT_EQ(trackedProperties(Event::appConnect, std::nullopt)["time"], Value(kMidnightOfTestDay + 86400));
}

// The install event ignores the caller's time 5.0 and sends a date value, not a number. With no
// stored install time the clock's now is used.
TEST_F(EventTrackerTest, InstallEventCarriesTheInstallDateAsADate) {
  auto now = env.clock().now();
  auto absent = trackedProperties(Event::appInstall, EventTracker::Properties{{"time", 5.0}});
  ASSERT_TRUE(absent["time"].isDate()) << "a date, not a number";
  EXPECT_EQ(absent["time"].date(), now);

  // The defaults key is built from the VPN username, so the username must be set before the stored
  // date can be found under vpn_user.appInstallTime.
  User().setVpnUsername("vpn_user");
  auto installed = platform::dateFromTimeIntervalSince1970(1600000000.0);
  env.defaults().setDate("vpn_user.appInstallTime", installed);
  auto stored = trackedProperties(Event::appInstall, std::nullopt);
  ASSERT_TRUE(stored["time"].isDate());
  EXPECT_EQ(stored["time"].date(), installed);
}

// An absent or empty stored public address adds no ip key and leaves geolocation by address on. A
// non-empty address is copied into ip and turns geolocation by address off on the fake.
TEST_F(EventTrackerTest, PublicAddressAddsIpAndTurnsOffGeolocationByAddress) {
  struct Case {
    std::optional<std::string> stored;
    bool expectIp;
  };
  const Case cases[] = {{std::nullopt, false}, {"", false}, {"203.0.113.7", true}};
  for (const auto& c : cases) {
    AppPreferences().setPublicIpAddress(c.stored);
    auto properties = trackedProperties(Event::appLaunched, EventTracker::Properties{{"launch_time", 1.0}});
    EXPECT_EQ(properties.contains("ip"), c.expectIp);
    if (c.expectIp) {
      EXPECT_EQ(properties["ip"], Value(*c.stored));
    }
    // The flag is read after every track, so each case checks the setting made for its own stored
    // address.
    EXPECT_EQ(fake->useIPAddressForGeoLocation(), !c.expectIp);
  }
}

// Strings, string views and engaged optional strings all arrive as plain text values, while
// numbers, booleans and JSON keep their own type.
TEST_F(EventTrackerTest, TextLikeValuesBecomeTextsAndAnUnsupportedValueDropsAllProperties) {
  std::string_view view = "view";
  auto properties = trackedProperties(
      Event::appApiResponseTime,
      EventTracker::Properties{{"host", "api"},
                               {"path", std::string("/p")},
                               {"view", view},
                               {"optional", std::optional<std::string>("opt")},
                               {"response_time", 0.25},
                               {"count", 3},
                               {"flag", true},
                               {"json", platform::Json{{"a", 1}}}});
  EXPECT_EQ(properties["host"], Value("api"));
  EXPECT_EQ(properties["path"], Value("/p"));
  EXPECT_EQ(properties["view"], Value("view"));
  EXPECT_EQ(properties["optional"], Value("opt"));
  EXPECT_EQ(properties["response_time"], Value(0.25));
  EXPECT_EQ(properties["count"], Value(3));
  EXPECT_EQ(properties["flag"], Value(true));
  EXPECT_EQ(properties["json"], Value(platform::Json{{"a", 1}}));

  // A value type with no analytics conversion makes the tracker drop the entire dictionary,
  // including the day stamp and the ip added from the stored address. The event is still tracked
  // by name.
  struct NotAnalytics {};
  AppPreferences().setPublicIpAddress("203.0.113.7");
  auto dropped = trackedProperties(Event::appConnected,
                                   EventTracker::Properties{{"reason", "x"}, {"odd", NotAnalytics{}}});
  EXPECT_TRUE(dropped.empty()) << "the whole dictionary goes, day stamp and ip included";
  EXPECT_EQ(fake->trackedNames().back(), "app_connected") << "the event itself is still sent";
}

// identify makes exactly two calls, in order. First comes an identify with the user id and the
// usePeople flag set. Then one registration of the username and the group mapped from the boolean,
// true to GroupB. A second identify with false re-registers test_group as GroupA.
TEST_F(EventTrackerTest, IdentifyNamesTheUserAndRegistersUsernameAndGroup) {
  auto tracker = makeTracker();
  fake->clear();
  tracker.identify("uuid-1", "vpn_user", true);
  auto calls = fake->calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].kind, RecordingAnalytics::Kind::Identify);
  EXPECT_EQ(calls[0].name, "uuid-1");
  EXPECT_TRUE(calls[0].flag) << "usePeople";
  EXPECT_EQ(calls[1].kind, RecordingAnalytics::Kind::RegisterSuperProperties);
  EXPECT_EQ(*calls[1].properties,
            (platform::analytics::Properties{{"username", "vpn_user"}, {"test_group", "GroupB"}}));
  tracker.identify("uuid-1", "vpn_user", false);
  EXPECT_EQ(fake->superProperties()["test_group"], Value("GroupA"));
}

// With an instance installed, makeEventTracker tracks on it. With both it and the client's main
// instance cleared, makeEventTracker ends up on the main instance that mainInstance then returns.
// An event tracked before analytics is set up stays queued, and construction has already
// registered locale there. The main instance is cleared again at the end so later tests do not
// inherit it.
TEST_F(EventTrackerTest, MakeEventTrackerUsesTheInstalledInstanceElseTheProcessWideClient) {
  setAnalyticsInstance(fake);
  makeEventTracker()->track(Event::appLogout);
  EXPECT_EQ(fake->trackedNames(), std::vector<std::string>{"app_logout"});

  setAnalyticsInstance(nullptr);
  platform::analytics::Client::setMainInstance(nullptr);
  auto tracker = makeEventTracker();
  auto client = platform::analytics::Client::mainInstance();
  EXPECT_EQ(tracker->mixpanelInstance(), client);
  tracker->track(Event::appLaunched, EventTracker::Properties{{"launch_time", 3.0}});
  EXPECT_EQ(client->queuedCount(), 1u) << "kept although analytics is not initialised yet";
  EXPECT_EQ(client->superProperties().count("locale"), 1u);
  platform::analytics::Client::setMainInstance(nullptr);
}

}  // namespace
