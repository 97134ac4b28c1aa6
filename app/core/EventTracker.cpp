/*
 * Records application events through an analytics instance: each Event is sent under the name at
 * its identifier's position, and track adds "time" and "ip" entries to the caller's properties
 * before converting every std::any value into an analytics value. Conversion is all or nothing:
 * one value of a type outside the accepted set sends the event with empty properties.
 * makeEventTracker picks its instance under a mutex, taking an installed one when set and the
 * process-wide client otherwise. The constructor and identify register super properties on that
 * instance; the tracker itself holds only the instance and two preference stores.
 */
#include "app/core/EventTracker.hpp"

#include <cmath>
#include <cstdint>
#include <mutex>
#include <vector>

#include "app/core/BundleInfo.hpp"
#include "platform/analytics/Client.hpp"
#include "platform/foundation/Clock.hpp"

namespace kestrova {

namespace {

using platform::analytics::Value;
using Event = EventTracker::Event;

// Indexed by the Event's integer value, so the order must match the enum exactly: inserting or
// moving one name shifts every later event onto the wrong name. The size is fixed at kEventCount,
// so an extra name fails to compile and a missing one leaves an empty name at the end.
constexpr std::array<std::string_view, EventTracker::kEventCount> kEventNames = {
    "app_launched",
    "app_connected",
    "app_disconnected",
    "app_login_failed",
    "app_cities_viewed",
    "app_expiry_popup_shown",
    "app_expiry_renew_clicked",
    "app_view_grace_period_popup",
    "app_click_grace_period_popup",
    "app_logged_in",
    "app_utc",
    "app_connect",
    "app_utb",
    "app_route_member_area",
    "app_view_expiry_message",
    "app_view_live_chat_popup",
    "app_route_live_chat",
    "app_updated",
    "app_ttc",
    "app_update_available",
    "app_update_start",
    "app_update_ignored",
    "app_submit_feedback",
    "app_mark_favorite",
    "app_cancelled",
    "app_api_response_time",
    "app_api_failure",
    "app_launch_time",
    "app_location_load_time",
    "app_ping_time",
    "app_view_migration_popup",
    "app_proceed_migration",
    "app_credentials_not_found",
    "app_fail_fetch_account_info",
    "app_multiple_credentials_found",
    "app_view_email_signup",
    "app_skip_email_signup",
    "app_view_code_verification",
    "app_done_code_verification",
    "app_resend_code_verification",
    "app_view_payment_screen",
    "app_fail_store_plans_api",
    "app_fail_fetch_store_plans",
    "app_start_purchase",
    "app_cancel_purchase",
    "app_fail_purchase",
    "app_complete_purchase",
    "app_issue_account",
    "app_fail_issue_account",
    "app_start_restore",
    "app_complete_restore",
    "app_issue_account_restore",
    "app_fail_restore",
    "app_fail_restore_missing_credentials",
    "app_fail_restore_issue_account",
    "app_view_session_prompt",
    "app_rate_session",
    "app_feedback_session",
    "app_fail_feedback_session",
    "app_refer_a_friend",
    "app_store_rating",
    "app_view_troubleshoot",
    "app_start_troubleshoot",
    "app_complete_troubleshoot",
    "app_click_cta_troubleshoot",
    "app_cancel_troubleshoot",
    "app_toggle_iks",
    "app_manage_subscription",
    "app_recommended_location_response",
    "app_block_internet_iks",
    "app_resume_internet_iks",
    "app_fail_get_connected_location",
    "app_helpertool",
    "app_test_activation_time",
    "app_view_update_email",
    "app_update_email",
    "app_fail_update_email",
    "app_toggle_connect_to_fallback",
    "app_click_support_ticket",
    "app_done_kill_dedicatedip_session",
    "app_fail_kill_dedicatedip_session",
    "app_proceed_kill_dedicatedip_session",
    "app_view_kill_dedicatedip_session_popup",
    "app_addon_data_mismatch",
    "app_view_refer_a_friend",
    "app_click_refer_a_friend",
    "app_fail_refer_a_friend_invite",
    "app_view_firewall_policies",
    "app_fail_get_firewall_policies",
    "app_click_retry_firewall_policies",
    "app_view_connection_details",
    "app_set_theme",
    "app_click_addon",
    "app_receive_notification",
    "app_view_notification",
    "app_click_notification",
    "app_clear_notification",
    "app_clear_all_notifications",
    "app_view_notification_center",
    "app_view_connection_over_connection_popup",
    "app_accept_connection_over_connection_popup",
    "app_disable_already_connected_popup",
    "app_view_already_connected_popup",
    "app_open_push_notification",
    "app_click_addon_details",
    "app_view_switch_server_popup",
    "app_empty_nas_identifier",
    "app_cancel_switch_server_popup",
    "app_accept_switch_server_popup",
    "app_submit_request_location",
    "app_submit_request_location_comments",
    "app_click_recommended_location",
    "app_view_faqs",
    "app_toggle_ondemand_vpn",
    "app_add_ondemand_domain",
    "app_remove_ondemand_domain",
    "app_view_onboarding",
    "app_change_language",
    "app_click_signup",
    "app_hide_dock_icon",
    "app_click_filter",
    "app_filter_list",
    "app_view_promotional_offer_screen",
    "app_click_rate_us",
    "app_click_reddit",
    "app_click_live_chat_extension",
    "app_fail_ping",
    "app_fail_parse_dislike_reasons",
    "app_request_store_products",
    "app_fail_store_products",
    "app_receive_store_products",
    "app_view_intercom",
    "app_fail_load_locations",
    "app_click_login",
    "app_route_web_login",
    "app_return_web_login",
    "app_fail_fetch_user_details",
    "app_click_retry_fetch_user_details",
    "app_unpaid_popup_shown",
    "app_unpaid_popup_clicked",
    "app_logout",
    "app_view_loggedin_appleid",
    "app_view_missing_appleid",
    "app_click_login_appleid",
    "app_request_swap_token",
    "app_view_protocol_switch_reconnect_popup",
    "app_accept_protocol_switch_reconnect_popup",
    "app_click_switch_server",
    "app_view_settings_screen",
    "app_view_devices_screen",
    "app_view_profile_screen",
    "app_toggle_personalized_server",
    "app_change_protocol",
    "app_click_ideas_forum",
    "app_click_support_center",
    "app_click_clear_preferences",
    "app_clear_preferences",
    "app_view_location_screen",
    "app_view_invalid_deeplink_popup",
    "app_view_deeplink_popup",
    "app_detect_ip_mismatch",
    "app_view_support_screen",
    "app_click_beta_community",
    "app_click_slack_channel",
    "app_view_topbar",
    "app_click_topbar_primary_cta",
    "app_click_topbar_secondary_cta",
    "app_click_close_topbar",
    "app_click_troubleshoot_screen",
    "app_click_troubleshoot_reason",
    "app_install",
    "app_view_troubleshoot_app_error_screen",
};

// The connection events carry the day of the event instead of its moment.
bool carriesDayStamp(Event event) {
  // Seven events; every other one, appInstall included, keeps any caller-supplied "time" from this
  // step.
  switch (event) {
    case Event::appConnected:
    case Event::appDisconnected:
    case Event::appUtc:
    case Event::appConnect:
    case Event::appUtb:
    case Event::appTtc:
    case Event::appCancelled:
      return true;
    default:
      return false;
  }
}

// 00:00 UTC of the current UTC day, in seconds since 1970.
double dayStamp() {
  double now = platform::timeIntervalSince1970(platform::Clock::current().now());
  // Whole days only, as a number of seconds rather than a Date: for example a moment of 90000 s
  // gives floor(1.04) * 86400 = 86400, the second day's midnight.
  return std::floor(now / 86400.0) * 86400.0;
}

// Text-like values become plain texts; nothing for other types.
std::optional<std::string> textValue(const std::any& value) {
  // The pointer form of any_cast yields null on a type mismatch instead of throwing, so each type
  // can be tried in turn. A null C string gives nothing here, and because no later check in
  // analyticsValue matches a char pointer, it makes the whole conversion fail.
  if (auto* text = std::any_cast<std::string>(&value)) return *text;
  if (auto* text = std::any_cast<const char*>(&value)) return *text ? std::optional<std::string>(*text) : std::nullopt;
  if (auto* text = std::any_cast<char*>(&value)) return *text ? std::optional<std::string>(*text) : std::nullopt;
  if (auto* text = std::any_cast<std::string_view>(&value)) return std::string(*text);
  // A disengaged optional returns nothing, and no later check matches that type, so it also fails
  // the whole conversion.
  if (auto* text = std::any_cast<std::optional<std::string>>(&value)) return *text;
  return std::nullopt;
}

// A fold over the comma operator tries each listed type in order; once one matches exactly, result
// is set and the rest are skipped. Matching is exact, so an any holding a char, a signed char or a
// long double matches none and gives nothing.
template <typename... Ts>
std::optional<Value> numberValue(const std::any& value) {
  std::optional<Value> result;
  ((result || !std::any_cast<Ts>(&value) ? void() : void(result = Value(*std::any_cast<Ts>(&value)))), ...);
  return result;
}

// Text-like types are tried first, so every one of them reaches the service as a plain text;
// nullptr becomes a JSON null and a list of texts a JSON array.
std::optional<Value> analyticsValue(const std::any& value) {
  if (auto text = textValue(value)) return Value(*text);
  if (auto* v = std::any_cast<Value>(&value)) return *v;
  if (auto* v = std::any_cast<platform::Json>(&value)) return Value(*v);
  if (auto* v = std::any_cast<platform::Date>(&value)) return Value(*v);
  if (std::any_cast<std::nullptr_t>(&value)) return Value(platform::Json());
  if (auto* v = std::any_cast<std::vector<std::string>>(&value)) return Value(platform::Json(*v));
  return numberValue<bool, int, long, long long, unsigned, unsigned long, unsigned long long, short,
                     unsigned short, double, float>(value);
}

// A function-local static is created on first call in a thread-safe way, so the mutex exists
// before any use whatever the order of static initialization.
std::mutex& instanceMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<EventTracking>& installedInstance() {
  // Allocated once and never freed, so the slot is never destroyed at exit and stays usable by
  // calls made during static destruction.
  static auto* instance = new std::shared_ptr<EventTracking>();
  return *instance;
}

}  // namespace

// A value outside the catalogue, reachable only by casting an integer, gives an empty name, which
// track then sends as it is.
std::string_view EventTracker::name(Event event) {
  auto index = static_cast<std::size_t>(event);
  return index < kEventNames.size() ? kEventNames[index] : std::string_view();
}

std::optional<EventTracker::Event> EventTracker::eventWithIdentifier(int identifier) {
  // For example 171 gives appViewTroubleshootAppErrorScreen, while 172 and -1 give nothing.
  if (identifier < 0 || identifier >= kEventCount) return std::nullopt;
  return static_cast<Event>(identifier);
}

EventTracker::EventTracker(std::shared_ptr<EventTracking> mixpanel, AppPreferences appPreference,
                           PreservedPreferences preservedPreference)
    : mixpanel_(std::move(mixpanel)),
      appPreference_(std::move(appPreference)),
      preservedPreference_(std::move(preservedPreference)) {
  // mixpanel_ must be non-null, since it is dereferenced here. Reading userTestGroup may draw and
  // store a group on first use, so constructing a tracker can write to the defaults; the locale
  // falls back to "pl" when no preferred language is stored.
  mixpanel_->registerSuperProperties({
      {"app_release_code", releaseCode()},
      {"test_group", preservedPreference_.userTestGroup() ? "GroupB" : "GroupA"},
      {"locale", appPreference_.preferredLanguageCode().value_or("pl")},
  });
}

// Stops at the first value that does not convert, so a partial property set is never sent; keys
// pass through unchanged.
std::optional<platform::analytics::Properties> EventTracker::convert(const Properties& properties) {
  platform::analytics::Properties converted;
  for (const auto& [key, value] : properties) {
    auto analytics = analyticsValue(value);
    if (!analytics) return std::nullopt;
    converted.emplace(key, std::move(*analytics));
  }
  return converted;
}

void EventTracker::track(Event event, std::optional<Properties> properties) {
  Properties values = properties ? std::move(*properties) : Properties{};
  // Replaces any "time" the caller passed with the numeric day stamp.
  if (carriesDayStamp(event)) values["time"] = dayStamp();
  if (event == Event::appInstall) {
    // The stored install moment as a Date, or the current moment when none is stored.
    values["time"] = appPreference_.appInstallTime().value_or(platform::Clock::current().now());
  }
  // The geolocation flag is set on the shared instance before every event, so it also holds for
  // anything else tracked through that instance until the next track call: off when a non-empty
  // address is sent as "ip", on otherwise.
  auto address = appPreference_.publicIpAddress();
  if (address && !address->empty()) {
    values["ip"] = *address;
    mixpanel_->setUseIPAddressForGeoLocation(false);
  } else {
    mixpanel_->setUseIPAddressForGeoLocation(true);
  }
  // A value the service cannot carry drops the properties, not the event.
  mixpanel_->track(std::string(name(event)), convert(values).value_or(platform::analytics::Properties{}));
}

void EventTracker::identify(const std::string& distinctId, const std::string& username, bool testGroup) {
  // Re-registers "test_group" from the caller's flag, replacing the value the constructor took
  // from the stored group, and adds the username.
  mixpanel_->identify(distinctId, true, nullptr);
  mixpanel_->registerSuperProperties({
      {"username", username},
      {"test_group", testGroup ? "GroupB" : "GroupA"},
  });
}

// The lookup happens once per makeEventTracker call, so a tracker made before setAnalyticsInstance
// keeps its earlier instance until setMixpanel replaces it.
std::shared_ptr<EventTracking> analyticsInstance() {
  std::lock_guard lock(instanceMutex());
  if (auto& installed = installedInstance()) return installed;
  return platform::analytics::Client::mainInstance();
}

void setAnalyticsInstance(std::shared_ptr<EventTracking> instance) {
  std::lock_guard lock(instanceMutex());
  installedInstance() = std::move(instance);
}

// Always initializes the process-wide client, never an installed instance.
void initializeAnalytics() {
  platform::analytics::Client::mainInstance()->initialize(
      {kAnalyticsProjectToken, kAnalyticsFlushInterval, "", nullptr, nullptr});
}

std::shared_ptr<EventTracker> makeEventTracker() {
  // Each call builds a new tracker, so the constructor registers its super properties again on
  // every call.
  return std::make_shared<EventTracker>(analyticsInstance(), AppPreferences(), PreservedPreferences());
}

}  // namespace kestrova
