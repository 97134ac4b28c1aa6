/*
 * These tests exercise PreservedPreferences, which keeps per-account settings under keys prefixed
 * by the user name stored in UserPreferences.vpnUsername. They also cover the defaults that some
 * reads persist, the notifications that some setters post, and resetToDefaults. Each test gets a
 * fresh IsolatedEnvironment and a PreservedPreferences built after it. signIn only rewrites the
 * stored user name, so the next read or write on the same prefs object already uses the new
 * account's prefix. ResetTest adds two observers that record the order of the notifications
 * resetToDefaults posts.
 */
#include <gtest/gtest.h>

#include "app/core/AppPreferences.hpp"
#include "app/core/PreservedPreferences.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "tests/support/TestEnvironment.hpp"

using namespace kestrova;
using Server = VelaDataFetcher::Server;
using ServerType = VelaDataFetcher::ServerType;

// Members are constructed in declaration order, so env exists before prefs is built.
struct PreservedPreferencesTest : ::testing::Test {
  test::IsolatedEnvironment env;
  PreservedPreferences prefs;
  // Signing in is only a defaults write. Nothing in prefs is rebuilt, so the prefix must be read
  // again on each access.
  void signIn(const std::string& name) { env.defaults().setString("UserPreferences.vpnUsername", name); }
};

// Settings written as alice stay under "alice.". As bob, the same getters fall back to their
// defaults: false, IPSec and an empty favourites list.
TEST_F(PreservedPreferencesTest, EachAccountKeepsItsOwnSettings) {
  signIn("alice");
  prefs.setEnableIKS(true);
  prefs.setSelectedProtocol(VPNProtocol::WireGuard);
  prefs.setFavorites({Server("PL", "Poland", ServerType::Country, "PL")});
  signIn("bob");
  EXPECT_FALSE(prefs.enableIKS());
  EXPECT_EQ(prefs.selectedProtocol(), VPNProtocol::IPSec);
  EXPECT_TRUE(prefs.favorites().empty());
  // Writing false as bob creates "bob.enableIKS", which the test checks at the end. Alice's true
  // value is not affected.
  prefs.setEnableIKS(false);
  signIn("alice");
  EXPECT_TRUE(prefs.enableIKS());
  EXPECT_EQ(prefs.selectedProtocol(), VPNProtocol::WireGuard);
  ASSERT_EQ(prefs.favorites().size(), 1u);
  EXPECT_EQ(prefs.favorites()[0].id, "PL");
  EXPECT_TRUE(env.defaults().has("alice.enableIKS"));
  EXPECT_TRUE(env.defaults().has("bob.enableIKS"));
}

// With no user name stored, the prefix is empty. Keys then start with a bare full stop, for
// example ".enableIKS".
TEST_F(PreservedPreferencesTest, WithoutAUserNameKeysBeginWithAFullStop) {
  prefs.setEnableIKS(true);
  prefs.setRecents({});
  EXPECT_TRUE(env.defaults().has(".enableIKS"));
  EXPECT_TRUE(env.defaults().has(".recents"));
}

// Each of these six getters returns true on a never-written key and also stores that true under
// the account prefix. The loop checks this for every one of them.
TEST_F(PreservedPreferencesTest, OnlySixSwitchesReadTrueWhenNeverWritten) {
  signIn("alice");
  EXPECT_TRUE(prefs.allowVPNNotifications());
  EXPECT_TRUE(prefs.launchOnStartUp());
  EXPECT_TRUE(prefs.automaticallyCheckForUpdate());
  EXPECT_TRUE(prefs.automaticProtocol());
  EXPECT_TRUE(prefs.isB2C());
  EXPECT_TRUE(prefs.connectToFallback());
  for (const char* name : {"allowVPNNotifications", "launchOnStartUp", "automaticallyCheckForUpdate",
                           "automaticProtocol", "isB2C", "connectToFallback"})
    EXPECT_EQ(env.defaults().dictionaryRepresentation()[std::string("alice.") + name], true) << name;

  // These never-written switches read false. The test does not check whether reading them stores
  // anything.
  EXPECT_FALSE(prefs.enablePing());
  EXPECT_FALSE(prefs.enableIKS());
  EXPECT_FALSE(prefs.preventSleep());
  EXPECT_FALSE(prefs.reconnectOnLaunch());
  EXPECT_FALSE(prefs.passwordChanged());
  EXPECT_FALSE(prefs.onDemandRulesEnabled());
}

// This switch reads true when never written but, unlike the six above, reading it does not persist
// the default. Once false is written it stays false. The second read confirms that the first read
// did not replace the stored value.
TEST_F(PreservedPreferencesTest, AutoReconnectKeepsTheUsersChoice) {
  signIn("alice");
  EXPECT_TRUE(prefs.autoReconnectOnConnectionDrop());
  EXPECT_FALSE(env.defaults().has("alice.autoReconnectOnConnectionDrop"));
  prefs.setAutoReconnectOnConnectionDrop(false);
  EXPECT_FALSE(prefs.autoReconnectOnConnectionDrop());
  EXPECT_FALSE(prefs.autoReconnectOnConnectionDrop());
}

// Stored 3 reads UDP and 4 reads WireGuard. Any other number, such as 7 or -1, reads IPSec, and so
// does a string such as "2". IPSec is also the value a never-written key gives, as bob's read
// shows.
TEST_F(PreservedPreferencesTest, StoredProtocolOutsideTheCasesReadsIPSec) {
  signIn("alice");
  const std::pair<platform::Json, VPNProtocol> cases[] = {
      {3, VPNProtocol::UDP}, {7, VPNProtocol::IPSec}, {-1, VPNProtocol::IPSec}, {"2", VPNProtocol::IPSec},
      {4, VPNProtocol::WireGuard}};
  for (auto& [stored, expected] : cases) {
    env.defaults().set("alice.selectedProtocol", stored);
    EXPECT_EQ(prefs.selectedProtocol(), expected) << stored;
  }
}

TEST_F(PreservedPreferencesTest, AutomaticProtocolResetsTheProtocolOnlyWhenSwitchedOn) {
  signIn("alice");
  std::vector<bool> posts;
  // The handle in obs keeps the observer for the whole test body. Each post's object is unwrapped
  // as a bool and recorded.
  auto obs = platform::NotificationCenter::defaultCenter().addObserver(
      kAutomaticProtocolChangedNotification, [&](const platform::Notification& n) { posts.push_back(*n.objectAs<bool>()); });
  // Switching automatic protocol on replaces a stored WireGuard with IPSec. Switching it off
  // leaves the TCP written just before. Each setter call posts its new value once, giving {true,
  // false}.
  prefs.setSelectedProtocol(VPNProtocol::WireGuard);
  prefs.setAutomaticProtocol(true);
  EXPECT_EQ(prefs.selectedProtocol(), VPNProtocol::IPSec);
  prefs.setSelectedProtocol(VPNProtocol::TCP);
  prefs.setAutomaticProtocol(false);
  EXPECT_EQ(prefs.selectedProtocol(), VPNProtocol::TCP);
  EXPECT_EQ(posts, (std::vector<bool>{true, false}));
}

// The first read returns true and records that the login has happened, so the second read as alice
// returns false. Bob has his own key, so his first read is true again.
TEST_F(PreservedPreferencesTest, FirstLoginIsTrueOncePerAccount) {
  signIn("alice");
  EXPECT_TRUE(prefs.isFirstLogin());
  EXPECT_FALSE(prefs.isFirstLogin());
  signIn("bob");
  EXPECT_TRUE(prefs.isFirstLogin());
}

// The first read draws a group and stores it as text: true is stored as "GroupB" and false as
// "GroupA". Every later read returns the stored group, so the five repeat reads all match the
// first.
TEST_F(PreservedPreferencesTest, TestGroupIsDrawnOnceAndKept) {
  signIn("alice");
  bool first = prefs.userTestGroup();
  auto stored = env.defaults().stringForKey("alice.userTestGroup");
  EXPECT_EQ(stored, first ? "GroupB" : "GroupA");
  for (int i = 0; i < 5; ++i) EXPECT_EQ(prefs.userTestGroup(), first);
}

// IKEv2 never needs the extension. WireGuard needs it until AppPreferences stores WireGuard status
// 1, which is stored outside the account prefix. UDP still needs it afterwards, since only the
// WireGuard status was set.
TEST_F(PreservedPreferencesTest, SystemExtensionIsRequiredUnlessItsStatusIsReady) {
  signIn("alice");
  AppPreferences app;
  prefs.setSelectedProtocol(VPNProtocol::IKEv2);
  EXPECT_FALSE(prefs.systemExtensionRequired());
  prefs.setSelectedProtocol(VPNProtocol::WireGuard);
  EXPECT_TRUE(prefs.systemExtensionRequired());
  app.setWgSystemExtensionStatus(1);
  EXPECT_FALSE(prefs.systemExtensionRequired());
  prefs.setSelectedProtocol(VPNProtocol::UDP);
  EXPECT_TRUE(prefs.systemExtensionRequired());
}

// Personalised servers map a country code to a list of (server id, liked) pairs. Ids are joined
// with commas in list order, so {a liked, b and c disliked} gives "a" and "b,c". An unknown
// country or no country gives an empty string.
TEST_F(PreservedPreferencesTest, LikedAndDislikedServerIdsJoinInOrder) {
  signIn("alice");
  EXPECT_EQ(prefs.dislikedServerIds("PL"), "");
  prefs.setPersonalizeServer(PreservedPreferences::PersonalizeServers{{"PL", {{"a", true}, {"b", false}, {"c", false}}}});
  EXPECT_EQ(prefs.dislikedServerIds("PL"), "b,c");
  EXPECT_EQ(prefs.likedServerIds("PL"), "a");
  EXPECT_EQ(prefs.likedServerIds("DE"), "");
  EXPECT_EQ(prefs.likedServerIds(std::nullopt), "");
}

// Recommended and AutoSelect share a title, and looking that title up returns AutoSelect. An
// unknown name also gives AutoSelect, and so does an unknown string stored under the account's
// autoConnectVia key.
TEST_F(PreservedPreferencesTest, AutoConnectViaSharedTitleNamesAutoSelect) {
  using Via = PreservedPreferences::AutoConnectVia;
  EXPECT_EQ(PreservedPreferences::autoConnectViaNamed(PreservedPreferences::title(Via::Recommended)), Via::AutoSelect);
  EXPECT_EQ(PreservedPreferences::autoConnectViaNamed(PreservedPreferences::title(Via::Location)), Via::Location);
  EXPECT_EQ(PreservedPreferences::autoConnectViaNamed("nothing"), Via::AutoSelect);
  signIn("alice");
  env.defaults().setString("alice.autoConnectVia", "Elsewhere");
  EXPECT_EQ(prefs.autoConnectVia(), Via::AutoSelect);
}

// setRecents posts the new server list and setDedicatedServer posts the new server. The recorded
// order follows the order of the two calls. The stored dedicated server keeps its DedicatedIp
// type.
TEST_F(PreservedPreferencesTest, RecentsAndDedicatedServerAnnounceTheirValues) {
  signIn("alice");
  std::vector<std::string> names;
  auto& center = platform::NotificationCenter::defaultCenter();
  auto a = center.addObserver(kRecentsUpdatedNotification, [&](const platform::Notification& n) {
    names.push_back("recents:" + std::to_string(n.objectAs<std::vector<Server>>()->size()));
  });
  auto b = center.addObserver(kDedicatedIpUpdatedNotification, [&](const platform::Notification& n) {
    names.push_back("dedicated:" + n.objectAs<Server>()->id);
  });
  prefs.setRecents({Server("1", "Warsaw", ServerType::City, "PL")});
  prefs.setDedicatedServer(Server("dip", "Dedicated", ServerType::DedicatedIp, "PL"));
  EXPECT_EQ(names, (std::vector<std::string>{"recents:1", "dedicated:dip"}));
  EXPECT_EQ(prefs.dedicatedServer()->type, ServerType::DedicatedIp);
}

// Base-class members are built first, so env and prefs exist before these observers register. The
// first observer also records the favourite flag of the server each post carries.
struct ResetTest : PreservedPreferencesTest {
  std::vector<std::string> posts;
  std::optional<bool> recommendedFavorite;
  platform::Observation a = platform::NotificationCenter::defaultCenter().addObserver(
      kVelaRecommendedServerUpdatedNotification, [this](const platform::Notification& n) {
        posts.push_back(kVelaRecommendedServerUpdatedNotification);
        if (auto s = n.objectAs<Server>()) recommendedFavorite = s->favorite;
      });
  platform::Observation b = platform::NotificationCenter::defaultCenter().addObserver(
      kPreferencesRefreshedNotification, [this](const platform::Notification&) { posts.push_back(kPreferencesRefreshedNotification); });
};

// resetToDefaults removes the account's settings, recents and even a prefixed key written straight
// to the store. It keeps passwordChanged, the referral link, the dedicated server and the
// first-login record. It clears the recommended server's favourite flag, then posts the
// recommended-server update before the refresh notification.
TEST_F(ResetTest, RemovesTheSettingsKeepsTheRestAndAnnouncesInOrder) {
  signIn("alice");
  prefs.setEnableIKS(true);
  prefs.setSelectedProtocol(VPNProtocol::TCP);
  prefs.setAutoReconnectOnConnectionDrop(false);
  prefs.setLaunchOnStartUp(false);
  prefs.setRecents({Server("1", "Warsaw", ServerType::City, "PL")});
  // This key is written directly, with no setter, to show that reset also removes such prefixed
  // keys.
  env.defaults().setBool("alice.connectedServer", true);
  prefs.setPasswordChanged(true);
  prefs.setReferralLink("https://ref");
  prefs.setDedicatedServer(Server("dip", "Dedicated", ServerType::DedicatedIp, "PL"));
  (void)prefs.isFirstLogin();
  Server recommended("PL", "Poland", ServerType::Country, "PL");
  recommended.favorite = true;
  AppPreferences().setRecommendedServer(recommended);
  // Posts made during setup are dropped, so only posts from resetToDefaults are compared.
  posts.clear();

  prefs.resetToDefaults();

  EXPECT_FALSE(prefs.enableIKS());
  EXPECT_EQ(prefs.selectedProtocol(), VPNProtocol::IPSec);
  EXPECT_TRUE(prefs.autoReconnectOnConnectionDrop());
  EXPECT_TRUE(prefs.launchOnStartUp());
  EXPECT_TRUE(prefs.recents().empty());
  EXPECT_FALSE(env.defaults().has("alice.connectedServer"));
  // Survivors.
  EXPECT_TRUE(prefs.passwordChanged());
  EXPECT_EQ(env.defaults().stringForKey("alice.referralLink"), "https://ref");
  EXPECT_TRUE(prefs.dedicatedServer());
  EXPECT_FALSE(prefs.isFirstLogin());

  // The recommended server is kept in AppPreferences, not under the account prefix. The reset
  // still rewrites its favourite flag to false, and the posted server already carries false.
  EXPECT_FALSE(AppPreferences().recommendedServer()->favorite);
  EXPECT_EQ(recommendedFavorite, false);
  EXPECT_EQ(posts, (std::vector<std::string>{kVelaRecommendedServerUpdatedNotification, kPreferencesRefreshedNotification}));
}

// With no account name, resetToDefaults neither removes anything nor posts. The bare ".enableIKS"
// key that prefix-less setters write therefore stays.
TEST_F(ResetTest, DoesNothingWithoutAnAccount) {
  env.defaults().setBool(".enableIKS", true);
  prefs.resetToDefaults();
  EXPECT_TRUE(posts.empty());
  EXPECT_TRUE(env.defaults().has(".enableIKS"));
}
