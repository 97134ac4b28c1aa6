// The stored key names are a contract with earlier installations: each
// setter must write exactly the key of the table.
#include <gtest/gtest.h>

#include <functional>

#include "app/core/AppPreferences.hpp"
#include "app/core/PreservedPreferences.hpp"
#include "app/core/User.hpp"
#include "tests/support/TestEnvironment.hpp"

using namespace kestrova;

namespace {
// Each case pairs one stored key name with a callable that touches exactly one preference. Most
// call a setter. The firstLogin and isB2C cases call getters instead, because reading those two
// values is what stores them. The loop compares the store before and after the call.
struct KeyCase {
  // This is the full key expected in the store after write runs. Per-account names begin with
  // "alice." because the loop stores vpnUsername "alice" before each case. The vpnAccounts entry
  // expects "7." because that key takes the client id 7 instead of the user name.
  const char* key;
  std::function<void()> write;
};

using Server = VelaDataFetcher::Server;
// This Server value is shared by every setter that takes a server. Its values do not matter to the
// test, only which key the setter writes.
const Server kServer("PL", "Poland", VelaDataFetcher::ServerType::Country, "PL");
}  // namespace

// Each case runs in its own IsolatedEnvironment, so a key left by an earlier case cannot pass or
// fail a later one. A case passes only when its own key appears. Every other key present
// afterwards must have been there before the call, or be UserPreferences.loggedInTime.
TEST(PersistedKeys, EverySetterWritesItsOwnKey) {
  // The table is the contract itself. Renaming a key here without a migration would make existing
  // installations lose the stored value.
  const std::vector<KeyCase> cases = {
      {"UserPreferences.loggedIn", [] { User().setLoggedIn(false); }},
      {"UserPreferences.vpnUsername", [] { User().setVpnUsername("x"); }},
      {"UserPreferences.loginUsername", [] { User().setLoginUsername("x"); }},
      {"UserPreferences.rememberMe", [] { User().setRememberMe(true); }},
      {"UserPreferences.clientId", [] { User().setClientId(1); }},
      {"UserPreferences.apiToken", [] { User().setApiToken("x"); }},
      {"UserPreferences.uuid", [] { User().setUuid("x"); }},
      {"UserPreferences.email", [] { User().setEmail("x"); }},
      {"UserPreferences.username", [] { User().setUsername("x"); }},
      {"UserPreferences.billingCycle", [] { User().setBillingCycle("x"); }},
      {"UserPreferences.billingPlan", [] { User().setBillingPlan("x"); }},
      {"UserPreferences.paymentGateway", [] { User().setPaymentGateway("x"); }},
      {"UserPreferences.recurringGateway", [] { User().setRecurringGateway(true); }},
      {"UserPreferences.autoRecurring", [] { User().setAutoRecurring(1); }},
      {"UserPreferences.signUpDate", [] { User().setSignUpDate("x"); }},
      {"UserPreferences.expiryDate", [] { User().setExpiryDate("x"); }},
      {"UserPreferences.expiryReason", [] { User().setExpiryReason("x"); }},
      {"UserPreferences.gracePeriodExpiry", [] { User().setGracePeriodExpiry("x"); }},
      {"UserPreferences.graceDaysRemaining", [] { User().setGraceDaysRemaining(1); }},
      {"UserPreferences.gracePeriod", [] { User().setGracePeriod(true); }},
      {"UserPreferences.status", [] { User().setStatus(User::Status::Paid); }},
      {"UserPreferences.clientType", [] { User().setClientType(User::ClientType::Free); }},
      {"UserPreferences.trial", [] { User().setTrial(true); }},
      {"UserPreferences.activeAddons", [] { User().setActiveAddons(std::vector<ActiveAddon>{}); }},
      {"UserPreferences.passwordManager", [] { User().setPasswordManager(true); }},
      {"UserPreferences.dedicatedIPDetail", [] { User().setDedicatedIPDetail(DedicatedIPDetail{}); }},
      {"UserPreferences.loginMethod", [] { User().setLoginMethod(LoginModel::Method::Email); }},
      {"UserPreferences.authenticatedViaLogin", [] { User().setAuthenticatedViaLogin(true); }},
      {"UserPreferences.readNotificationsFromFirestoreCache", [] { User().setReadNotificationsFromFirestoreCache(true); }},
      {"UserPreferences.unreadNotificationCount", [] { User().setUnreadNotificationCount(1); }},
      {"UserPreferences.isUserNotMigratedToFA", [] { User().setIsUserNotMigratedToFA(false); }},
      {"UserPreferences.isUserNotMigratedToEmail", [] { User().setIsUserNotMigratedToEmail(false); }},
      {"UserPreferences.supportTicketNo", [] { User().setSupportTicketNo("x"); }},
      {"AppPreference.version", [] { AppPreferences().setVersion("x"); }},
      {"AppPreference.updateAvailable", [] { AppPreferences().setUpdateAvailable({}); }},
      {"AppPreference.dataStoreVersion", [] { AppPreferences().setDataStoreVersion(2); }},
      {"AppPreference.onGoingConnectionId", [] { AppPreferences().setOnGoingConnectionId("x"); }},
      {"AppPreference.lastConnection", [] {
         // The LastConnection aggregate is filled positionally. It uses kServer as the server,
         // std::nullopt in the sixth place and false for the last two. Only the key this call
         // writes is checked, not the values.
         AppPreferences().setLastConnection(AppPreferences::LastConnection{
             Vela::SelectedInterface::Button, Vela::ConnectVia::Country, Vela::SelectedInterfaceScreen::Dashboard,
             Vela::ConnectionInitiatedBy::User, kServer, std::nullopt, false, false});
       }},
      {"AppPreference.lastFeedbackConnectionId", [] { AppPreferences().setLastFeedbackConnectionId("x"); }},
      {"AppPreference.recommendedServer", [] { AppPreferences().setRecommendedServer(kServer); }},
      {"AppPreference.serverToAddInRecent", [] { AppPreferences().setServerToAddInRecent(kServer); }},
      {"AppPreference.countries", [] { AppPreferences().setCountries(std::vector<vela::VelaCountry>{}); }},
      {"AppPreference.exculdedIdentifiersForSwitchServer",
       [] { AppPreferences().setExculdedIdentifiersForSwitchServer(std::vector<std::string>{"a"}); }},
      {"AppPreference.manualDisconnectionCount", [] { AppPreferences().setManualDisconnectionCount(1); }},
      {"AppPreference.mixpanelConnectedProperties",
       [] { AppPreferences().setMixpanelConnectedProperties(platform::Json{{"a", 1}}); }},
      {"AppPreference.publicIpAddress", [] { AppPreferences().setPublicIpAddress("1.2.3.4"); }},
      {"AppPreference.preferredLanguageCode", [] { AppPreferences().setPreferredLanguageCode("en"); }},
      {"AppPreference.hideFromDock", [] { AppPreferences().setHideFromDock(true); }},
      {"AppPreference.appearance", [] { AppPreferences().setAppearance(1); }},
      {"AppPreference.openVPNSystemExtensionStatus", [] { AppPreferences().setOpenVPNSystemExtensionStatus(1); }},
      {"AppPreference.wgSystemExtensionStatus", [] { AppPreferences().setWgSystemExtensionStatus(1); }},
      {"AppPreference.openVPNSystemExtensionErrorCode", [] { AppPreferences().setOpenVPNSystemExtensionErrorCode(1); }},
      {"AppPreference.wgSystemExtensionErrorCode", [] { AppPreferences().setWgSystemExtensionErrorCode(1); }},
      {"AppPreference.activeDomain", [] { AppPreferences().setActiveDomain({"a", "b"}); }},
      // Per-account keys of the account "alice".
      {"alice.recents", [] { PreservedPreferences().setRecents({}); }},
      {"alice.favorites", [] { PreservedPreferences().setFavorites({}); }},
      {"7.vpnAccounts", [] { PreservedPreferences().setVpnAccounts({}); }},
      {"alice.allowVPNNotifications", [] { PreservedPreferences().setAllowVPNNotifications(false); }},
      {"alice.enablePing", [] { PreservedPreferences().setEnablePing(true); }},
      {"alice.isFromDetail", [] { PreservedPreferences().setIsFromDetail(true); }},
      {"alice.isInstallNow", [] { PreservedPreferences().setIsInstallNow(true); }},
      {"alice.pingedAt", [] { PreservedPreferences().setPingedAt(platform::Clock::current().now()); }},
      {"alice.launchOnStartUp", [] { PreservedPreferences().setLaunchOnStartUp(false); }},
      {"alice.isAlreadyShownDetailScreen", [] { PreservedPreferences().setIsAlreadyShownDetailScreen(true); }},
      {"alice.reconnectOnLaunch", [] { PreservedPreferences().setReconnectOnLaunch(true); }},
      {"alice.allowByPass", [] { PreservedPreferences().setAllowByPass(true); }},
      {"alice.allowStreaming", [] { PreservedPreferences().setAllowStreaming(true); }},
      {"alice.preventSleep", [] { PreservedPreferences().setPreventSleep(true); }},
      {"alice.autoConnectFromSleep", [] { PreservedPreferences().setAutoConnectFromSleep(true); }},
      {"alice.enablePersonaliseServer", [] { PreservedPreferences().setEnablePersonaliseServer(true); }},
      {"alice.automaticallyCheckForUpdate", [] { PreservedPreferences().setAutomaticallyCheckForUpdate(false); }},
      {"alice.manuallyCheckForUpdate", [] { PreservedPreferences().setManuallyCheckForUpdate(true); }},
      {"alice.automaticProtocol", [] { PreservedPreferences().setAutomaticProtocol(false); }},
      {"alice.selectedProtocol", [] { PreservedPreferences().setSelectedProtocol(VPNProtocol::UDP); }},
      {"alice.dialedProtocol", [] { PreservedPreferences().setDialedProtocol(VPNProtocol::UDP); }},
      {"alice.firstLogin", [] { (void)PreservedPreferences().isFirstLogin(); }},
      {"alice.userTestGroup", [] { PreservedPreferences().setUserTestGroup(true); }},
      {"alice.desiredOutcomeAchieved", [] { PreservedPreferences().setDesiredOutcomeAchieved(true); }},
      {"alice.ratedOnStore", [] { PreservedPreferences().setRatedOnStore(true); }},
      {"alice.referredAFriend", [] { PreservedPreferences().setReferredAFriend(true); }},
      {"alice.autoReconnectOnConnectionDrop", [] { PreservedPreferences().setAutoReconnectOnConnectionDrop(false); }},
      {"alice.enableIKS", [] { PreservedPreferences().setEnableIKS(true); }},
      {"alice.autoConnectServer", [] { PreservedPreferences().setAutoConnectServer(kServer); }},
      {"alice.autoConnectVia", [] { PreservedPreferences().setAutoConnectVia(PreservedPreferences::AutoConnectVia::Location); }},
      {"alice.passwordChanged", [] { PreservedPreferences().setPasswordChanged(true); }},
      {"alice.personalizeServer", [] { PreservedPreferences().setPersonalizeServer(std::nullopt); }},
      {"alice.dedicatedServer", [] { PreservedPreferences().setDedicatedServer(kServer); }},
      {"alice.dedicatedIpApiError", [] { PreservedPreferences().setDedicatedIpApiError(platform::Json{{"code", 1}}); }},
      {"alice.isB2C", [] { (void)PreservedPreferences().isB2C(); }},
      {"alice.referralLink", [] { PreservedPreferences().setReferralLink("x"); }},
      {"alice.connectToFallback", [] { PreservedPreferences().setConnectToFallback(false); }},
      {"alice.countries", [] { PreservedPreferences().setCountries({}); }},
  };
  // The env declared inside the loop body is destroyed at the end of each iteration. Every case
  // therefore starts from a store holding only the two seeded keys.
  for (const auto& c : cases) {
    test::IsolatedEnvironment env;
    // Storing vpnUsername "alice" gives PreservedPreferences its "alice." prefix. Storing clientId
    // 7 gives the "7.vpnAccounts" key. Both keys are then in before, so cases that rewrite them
    // pass the extra-key check.
    env.defaults().setString("UserPreferences.vpnUsername", "alice");
    env.defaults().setInteger("UserPreferences.clientId", 7);
    // The snapshot is taken after seeding. This lets the check at the end tell seeded keys apart
    // from keys the call added.
    auto before = env.defaults().dictionaryRepresentation();
    c.write();
    auto after = env.defaults().dictionaryRepresentation();
    // A setter that writes under a misspelled or renamed key fails here. The message names the
    // expected key.
    EXPECT_TRUE(after.contains(c.key)) << c.key << " not written";
    for (auto& [k, v] : after.items()) {
      // This check looks at key names only, never at values. For example, the isB2C case may add
      // only "alice.isB2C" and, optionally, UserPreferences.loggedInTime; any other new key is
      // reported.
      bool expectedExtra = k == c.key || before.contains(k) || k == "UserPreferences.loggedInTime";
      EXPECT_TRUE(expectedExtra) << c.key << " also wrote " << k;
    }
  }
}
