#pragma once

#include <any>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/core/AppPreferences.hpp"
#include "app/core/PreservedPreferences.hpp"
#include "platform/analytics/EventTracking.hpp"

namespace kestrova {

using EventTracking = platform::analytics::EventTracking;

// The project token and flush interval of the process-wide analytics client.
inline constexpr const char* kAnalyticsProjectToken = "zantic";
inline constexpr double kAnalyticsFlushInterval = 60.0;

// The analytics facade every part of the application records events
// through. It adds the common properties ("time" day stamps, the install
// time, the public address) and registers the super properties. It keeps no
// state of its own: identity and super properties live in the analytics
// instance, the inputs in the user defaults.
class EventTracker {
 public:
  // The catalogue; the number is the event's identifier, and only the name
  // reaches the analytics service.
  enum class Event : int {
    appLaunched = 0,
    appConnected = 1,
    appDisconnected = 2,
    appLoginFailed = 3,
    appCitiesViewed = 4,
    appExpiryPopupShown = 5,
    appExpiryRenewClicked = 6,
    appViewGracePeriodPopup = 7,
    appClickGracePeriodPopup = 8,
    appLoggedIn = 9,
    appUtc = 10,
    appConnect = 11,
    appUtb = 12,
    appRouteMemberArea = 13,
    appViewExpiryMessage = 14,
    appViewLiveChatPopup = 15,
    appRouteLiveChat = 16,
    appUpdated = 17,
    appTtc = 18,
    appUpdateAvailable = 19,
    appUpdateStart = 20,
    appUpdateIgnored = 21,
    appSubmitFeedback = 22,
    appMarkFavorite = 23,
    appCancelled = 24,
    appApiResponseTime = 25,
    appApiFailure = 26,
    appLaunchTime = 27,
    appLocationLoadTime = 28,
    appPingTime = 29,
    appViewMigrationPopup = 30,
    appProceedMigration = 31,
    appCredentialsNotFound = 32,
    appFailFetchAccountInfo = 33,
    appMultipleCredentialsFound = 34,
    appViewEmailSignup = 35,
    appSkipEmailSignup = 36,
    appViewCodeVerification = 37,
    appDoneCodeVerification = 38,
    appResendCodeVerification = 39,
    appViewPaymentScreen = 40,
    appFailStorePlansApi = 41,
    appFailFetchStorePlans = 42,
    appStartPurchase = 43,
    appCancelPurchase = 44,
    appFailPurchase = 45,
    appCompletePurchase = 46,
    appIssueAccount = 47,
    appFailIssueAccount = 48,
    appStartRestore = 49,
    appCompleteRestore = 50,
    appIssueAccountRestore = 51,
    appFailRestore = 52,
    appFailRestoreMissingCredentials = 53,
    appFailRestoreIssueAccount = 54,
    appViewSessionPrompt = 55,
    appRateSession = 56,
    appFeedbackSession = 57,
    appFailFeedbackSession = 58,
    appReferAFriend = 59,
    appStoreRating = 60,
    appViewTroubleshoot = 61,
    appStartTroubleshoot = 62,
    appCompleteTroubleshoot = 63,
    appClickCtaTroubleshoot = 64,
    appCancelTroubleshoot = 65,
    appToggleIks = 66,
    appManageSubscription = 67,
    appRecommendedLocationResponse = 68,
    appBlockInternetIks = 69,
    appResumeInternetIks = 70,
    appFailGetConnectedLocation = 71,
    appHelpertool = 72,
    appTestActivationTime = 73,
    appViewUpdateEmail = 74,
    appUpdateEmail = 75,
    appFailUpdateEmail = 76,
    appToggleConnectToFallback = 77,
    appClickSupportTicket = 78,
    appDoneKillDedicatedipSession = 79,
    appFailKillDedicatedipSession = 80,
    appProceedKillDedicatedipSession = 81,
    appViewKillDedicatedipSessionPopup = 82,
    appAddonDataMismatch = 83,
    appViewReferAFriend = 84,
    appClickReferAFriend = 85,
    appFailReferAFriendInvite = 86,
    appViewFirewallPolicies = 87,
    appFailGetFirewallPolicies = 88,
    appClickRetryFirewallPolicies = 89,
    appViewConnectionDetails = 90,
    appSetTheme = 91,
    appClickAddon = 92,
    appReceiveNotification = 93,
    appViewNotification = 94,
    appClickNotification = 95,
    appClearNotification = 96,
    appClearAllNotifications = 97,
    appViewNotificationCenter = 98,
    appViewConnectionOverConnectionPopup = 99,
    appAcceptConnectionOverConnectionPopup = 100,
    appDisableAlreadyConnectedPopup = 101,
    appViewAlreadyConnectedPopup = 102,
    appOpenPushNotification = 103,
    appClickAddonDetails = 104,
    appViewSwitchServerPopup = 105,
    appEmptyNasIdentifier = 106,
    appCancelSwitchServerPopup = 107,
    appAcceptSwitchServerPopup = 108,
    appSubmitRequestLocation = 109,
    appSubmitRequestLocationComments = 110,
    appClickRecommendedLocation = 111,
    appViewFaqs = 112,
    appToggleOndemandVpn = 113,
    appAddOndemandDomain = 114,
    appRemoveOndemandDomain = 115,
    appViewOnboarding = 116,
    appChangeLanguage = 117,
    appClickSignup = 118,
    appHideDockIcon = 119,
    appClickFilter = 120,
    appFilterList = 121,
    appViewPromotionalOfferScreen = 122,
    appClickRateUs = 123,
    appClickReddit = 124,
    appClickLiveChatExtension = 125,
    appFailPing = 126,
    appFailParseDislikeReasons = 127,
    appRequestStoreProducts = 128,
    appFailStoreProducts = 129,
    appReceiveStoreProducts = 130,
    appViewIntercom = 131,
    appFailLoadLocations = 132,
    appClickLogin = 133,
    appRouteWebLogin = 134,
    appReturnWebLogin = 135,
    appFailFetchUserDetails = 136,
    appClickRetryFetchUserDetails = 137,
    appUnpaidPopupShown = 138,
    appUnpaidPopupClicked = 139,
    appLogout = 140,
    appViewLoggedinAppleid = 141,
    appViewMissingAppleid = 142,
    appClickLoginAppleid = 143,
    appRequestSwapToken = 144,
    appViewProtocolSwitchReconnectPopup = 145,
    appAcceptProtocolSwitchReconnectPopup = 146,
    appClickSwitchServer = 147,
    appViewSettingsScreen = 148,
    appViewDevicesScreen = 149,
    appViewProfileScreen = 150,
    appTogglePersonalizedServer = 151,
    appChangeProtocol = 152,
    appClickIdeasForum = 153,
    appClickSupportCenter = 154,
    appClickClearPreferences = 155,
    appClearPreferences = 156,
    appViewLocationScreen = 157,
    appViewInvalidDeeplinkPopup = 158,
    appViewDeeplinkPopup = 159,
    appDetectIpMismatch = 160,
    appViewSupportScreen = 161,
    appClickBetaCommunity = 162,
    appClickSlackChannel = 163,
    appViewTopbar = 164,
    appClickTopbarPrimaryCta = 165,
    appClickTopbarSecondaryCta = 166,
    appClickCloseTopbar = 167,
    appClickTroubleshootScreen = 168,
    appClickTroubleshootReason = 169,
    appInstall = 170,
    appViewTroubleshootAppErrorScreen = 171,
  };
  static constexpr int kEventCount = 172;

  static std::string_view name(Event event);
  // Nothing for identifiers outside 0…171.
  static std::optional<Event> eventWithIdentifier(int identifier);

  // Property values of any type: texts (std::string, const char*,
  // std::string_view, an engaged std::optional<std::string>), Booleans,
  // integers, floating-point numbers, platform::Date, platform::Json,
  // platform::analytics::Value, nullptr and lists of texts. An event with a
  // value of any other type goes without properties.
  using Properties = std::map<std::string, std::any>;

  // Registers "app_release_code", "test_group" and "locale".
  EventTracker(std::shared_ptr<EventTracking> mixpanel, AppPreferences appPreference,
               PreservedPreferences preservedPreference);

  EventTracking& mixpanel() const { return *mixpanel_; }
  const std::shared_ptr<EventTracking>& mixpanelInstance() const { return mixpanel_; }
  void setMixpanel(std::shared_ptr<EventTracking> mixpanel) { mixpanel_ = std::move(mixpanel); }

  void track(Event event, std::optional<Properties> properties = std::nullopt);
  // Ties the analytics identity to the account after sign-in.
  void identify(const std::string& distinctId, const std::string& username, bool testGroup);

  // The values the analytics service accepts, or nothing when any value is
  // of another type (texts are stored back as plain texts first).
  static std::optional<platform::analytics::Properties> convert(const Properties& properties);

 private:
  std::shared_ptr<EventTracking> mixpanel_;
  AppPreferences appPreference_;
  PreservedPreferences preservedPreference_;
};

// The instance makeEventTracker uses: the process-wide analytics client
// unless a test installed its own (nullptr restores the client).
std::shared_ptr<EventTracking> analyticsInstance();
void setAnalyticsInstance(std::shared_ptr<EventTracking> instance);

// Gives the process-wide client its project token and flush interval. The
// client exists (and keeps events) before this runs, so no event recorded
// early in the start-up is lost; the start-up calls it before its first
// event. Later calls do nothing.
void initializeAnalytics();

// A new tracker over analyticsInstance() and fresh stores over the standard
// user defaults.
std::shared_ptr<EventTracker> makeEventTracker();

}  // namespace kestrova
