/*
 * These tests cover User, which keeps account fields under "UserPreferences."-prefixed defaults
 * keys and credentials in the keychain. It announces login changes and, on clearSession, resets
 * the account while keeping a fixed set of fields. The fixture observes
 * kLoggedInChangedNotification for the whole test and records every posted bool. Tests can
 * therefore check both how many posts a call makes and their values.
 */
#include <gtest/gtest.h>

#include "app/core/BundleInfo.hpp"
#include "app/core/CryptoHelpers.hpp"
#include "app/core/User.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "tests/support/TestEnvironment.hpp"

using namespace kestrova;

struct UserTest : ::testing::Test {
  test::IsolatedEnvironment env;
  std::vector<bool> loggedInPosts;
  // The observation is a member built after env, so it is registered before any User in the test
  // body exists.
  platform::Observation observation = platform::NotificationCenter::defaultCenter().addObserver(
      kLoggedInChangedNotification, [this](const platform::Notification& n) { loggedInPosts.push_back(*n.objectAs<bool>()); });
};

// All three getters read true on a fresh store. Only the two migration flags are written as true.
// rememberMe's true is a read default that is not stored.
TEST_F(UserTest, FreshInstallReadsTheTrueDefaultsAndPersistsOnlyTheMigrationFlags) {
  User user;
  EXPECT_TRUE(user.rememberMe());
  EXPECT_TRUE(user.isUserNotMigratedToFA());
  EXPECT_TRUE(user.isUserNotMigratedToEmail());
  auto stored = env.defaults().dictionaryRepresentation();
  EXPECT_EQ(stored["UserPreferences.isUserNotMigratedToFA"], true);
  EXPECT_EQ(stored["UserPreferences.isUserNotMigratedToEmail"], true);
  EXPECT_FALSE(stored.contains("UserPreferences.rememberMe"));
}

// Building a User deletes the two old plain-text password keys from the defaults store.
TEST_F(UserTest, ConstructionRemovesTheOldPlainTextPasswords) {
  env.defaults().setString("UserPreferences.vpnPassword", "old");
  env.defaults().setString("UserPreferences.loginPassword", "old");
  User user;
  EXPECT_FALSE(env.defaults().has("UserPreferences.vpnPassword"));
  EXPECT_FALSE(env.defaults().has("UserPreferences.loginPassword"));
}

// setLoggedIn(false) neither stamps a time nor removes user.verifiedEmail. setLoggedIn(true)
// stamps the current time in seconds since 1970 and removes that key. Both calls post, giving
// {false, true}.
TEST_F(UserTest, LoggedInStampsTimeOnlyWhenTrueAndAlwaysAnnounces) {
  User user;
  env.defaults().setBool("user.verifiedEmail", true);
  user.setLoggedIn(false);
  EXPECT_FALSE(env.defaults().has("UserPreferences.loggedInTime"));
  EXPECT_TRUE(env.defaults().has("user.verifiedEmail"));

  user.setLoggedIn(true);
  EXPECT_NEAR(user.loggedInTime(), platform::timeIntervalSince1970(platform::Clock::current().now()), 1e-3);
  EXPECT_FALSE(env.defaults().has("user.verifiedEmail"));
  EXPECT_EQ(loggedInPosts, (std::vector<bool>{false, true}));
}

// Status strings must match exactly, so "Active" and "" read Unknown. Client type "Trial" reads
// Empty, while writing Trial stores "trial".
TEST_F(UserTest, StatusAndClientTypeParseExactRawValues) {
  User user;
  const std::pair<const char*, User::Status> statuses[] = {
      {"active", User::Status::Active}, {"in-active", User::Status::In_active}, {"Active", User::Status::Unknown},
      {"paid", User::Status::Paid}, {"", User::Status::Unknown}};
  for (auto [text, status] : statuses) {
    env.defaults().setString("UserPreferences.status", text);
    EXPECT_EQ(user.status(), status) << text;
  }
  env.defaults().setString("UserPreferences.clientType", "Trial");
  EXPECT_EQ(user.clientType(), User::ClientType::Empty);
  user.setClientType(User::ClientType::Trial);
  EXPECT_EQ(env.defaults().stringForKey("UserPreferences.clientType"), "trial");
}

// clearSession drops the VPN credentials, the vpnAccounts list for client 42, the client id, the
// status, the login flag and the firestore token. It keeps remembered login credentials, the
// profile name, the trial flag, the support ticket and loggedInTime.
TEST_F(UserTest, ClearSessionResetsTheAccountAndKeepsTheSurvivors) {
  User user;
  user.setVpnUsername("alice");
  user.setVpnPassword("pw", platform::KeychainAccess::AccessibleWhenUnlocked);
  user.setLoginUsername("alice@example.com");
  user.setLoginPassword("login-pw", platform::KeychainAccess::AccessibleWhenUnlocked);
  user.setClientId(42);
  env.defaults().set("42.vpnAccounts", platform::Json::array());
  user.setUuid("u-1");
  user.setStatus(User::Status::Active);
  user.setUsername("alice-profile");
  user.setTrial(true);
  user.setSupportTicketNo("T-9");
  user.setLoggedIn(true);
  const double signedInAt = user.loggedInTime();
  // This writes the keychain item directly under the "UserPreferences"-prefixed name, to show
  // clearSession deletes it.
  env.keychain().write("UserPreferences" + User::keychainItemName("firestoreToken"), "t", {});
  user.setDedicatedIPDetail(DedicatedIPDetail{"1.2.3.4", "PL", {}});
  loggedInPosts.clear();

  user.clearSession();

  EXPECT_EQ(user.vpnUsername(), std::nullopt);
  EXPECT_EQ(user.vpnPassword(), std::nullopt);
  EXPECT_EQ(user.loginUsername(), "alice@example.com");  // remembered
  EXPECT_EQ(user.loginPassword(), "login-pw");
  EXPECT_FALSE(env.defaults().has("42.vpnAccounts"));
  EXPECT_EQ(user.clientId(), 0);
  EXPECT_EQ(user.status(), User::Status::Unknown);
  // Status is rewritten as "unknown" rather than removed. autoRecurring reads 2 after the clear.
  EXPECT_EQ(env.defaults().stringForKey("UserPreferences.status"), "unknown");
  EXPECT_EQ(user.autoRecurring(), 2);
  EXPECT_FALSE(user.loggedIn());
  // The reset of loggedIn posts exactly once, with false.
  EXPECT_EQ(loggedInPosts, (std::vector<bool>{false}));
  EXPECT_EQ(env.keychain().read("UserPreferences" + User::keychainItemName("firestoreToken")), std::nullopt);
  EXPECT_EQ(user.dedicatedIPDetail(), std::nullopt);
  // The detail key is rewritten to hold an absent value rather than removed, so the getter returns
  // nullopt.
  EXPECT_TRUE(env.defaults().has("UserPreferences.dedicatedIPDetail"));  // holds an absent detail
  EXPECT_TRUE(user.readNotificationsFromFirestoreCache());
  // Survivors.
  EXPECT_EQ(user.username(), "alice-profile");
  EXPECT_TRUE(user.trial());
  EXPECT_EQ(user.supportTicketNo(), "T-9");
  EXPECT_DOUBLE_EQ(user.loggedInTime(), signedInAt);
}

// With rememberMe off, clearSession also forgets the login name and password. It then turns
// rememberMe back on and stores true.
TEST_F(UserTest, ClearSessionForgetsTheLoginWhenNotRemembered) {
  User user;
  user.setRememberMe(false);
  user.setLoginUsername("bob");
  user.setLoginPassword("pw", platform::KeychainAccess::AccessibleWhenUnlocked);
  user.clearSession();
  EXPECT_EQ(user.loginUsername(), std::nullopt);
  EXPECT_EQ(user.loginPassword(), std::nullopt);
  EXPECT_TRUE(user.rememberMe());
  EXPECT_EQ(env.defaults().dictionaryRepresentation()["UserPreferences.rememberMe"], true);
}

// With no client id stored, the id reads 0. clearSession then removes "0.vpnAccounts".
TEST_F(UserTest, ClearSessionWithNoClientRemovesTheZeroAccountList) {
  env.defaults().set("0.vpnAccounts", platform::Json::array());
  User().clearSession();
  EXPECT_FALSE(env.defaults().has("0.vpnAccounts"));
}

TEST_F(UserTest, AccountQueryItemsIdentifyTheAccountByMethod) {
  using Method = LoginModel::Method;
  struct Case {
    std::optional<Method> method;
    std::optional<std::string> rememberedLogin;
    std::optional<std::string> uuid;
    bool expectToken;
  };
  const Case cases[] = {
      {Method::Username, std::nullopt, "u-1", false},
      {Method::Email, std::nullopt, "u-1", true},
      {Method::Email, std::nullopt, std::nullopt, true},
      {std::nullopt, "someone@example.com", "u-2", true},
      {std::nullopt, "someone", "u-2", false},
      {std::nullopt, std::nullopt, "u-2", false},
  };
  for (auto& c : cases) {
    User user;
    user.setLoginUsername(c.rememberedLogin);
    auto url = User::accountQueryItems("https://www.kestrova.example/account?ref=app", "", c.method, "alice", c.uuid,
                                       std::vector<std::pair<std::string, std::string>>{{"redirect_to", "/x"}});
    const auto& items = *url.queryItems;
    // The count of 10 is the link's own item, the seven tracking items, sUsername and redirect_to.
    // The count of 12 adds uuid and token at positions 9 and 10.
    ASSERT_GE(items.size(), 10u);
    EXPECT_EQ(items[0], (platform::QueryItem{"ref", "app"}));  // the link's own first
    EXPECT_EQ(items[1].name, "version");                        // then the tracking items
    EXPECT_EQ(items[8], (platform::QueryItem{"sUsername", "alice"}));
    if (c.expectToken) {
      std::string v = c.uuid.value_or("");
      ASSERT_EQ(items.size(), 12u);
      EXPECT_EQ(items[9], (platform::QueryItem{"uuid", v}));
      // The token is the MD5 hex of the uuid followed by a fixed suffix.
      EXPECT_EQ(items[10], (platform::QueryItem{"token", md5Hex(v + "zantic")}));
    } else {
      ASSERT_EQ(items.size(), 10u);
    }
    EXPECT_EQ(items.back(), (platform::QueryItem{"redirect_to", "/x"}));
  }
}

// The second argument becomes the path "/refer". A missing user name still appends sUsername, with
// no value.
TEST_F(UserTest, AccountQueryItemsAppendThePathComponent) {
  auto url = User::accountQueryItems("https://www.kestrova.example", "refer", LoginModel::Method::Username, std::nullopt,
                                     std::nullopt);
  EXPECT_EQ(url.path, "/refer");
  EXPECT_EQ(url.queryItems->back(), (platform::QueryItem{"sUsername", std::nullopt}));
}
