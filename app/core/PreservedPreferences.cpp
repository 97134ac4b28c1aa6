/*
 * Stores per-user settings in the user defaults, each under a key prefixed with the stored VPN
 * username, except the VPN accounts, which are keyed by the numeric client id. Getters are of
 * three kinds: plain Booleans that read false when absent, Booleans that write true on their first
 * read, and coded values and lists kept as JSON data through the DefaultsCoding helpers. Several
 * setters post a notification on the default center after writing. The prefix is recomputed on
 * every access, so the same object reads another user's settings once the stored username changes,
 * and with no username every key starts with a bare ".".
 */
#include "app/core/PreservedPreferences.hpp"

#include "app/core/AppPreferences.hpp"
#include "app/core/DefaultsCoding.hpp"
#include "platform/crypto/Crypto.hpp"
#include "platform/foundation/Localizer.hpp"
#include "platform/foundation/NotificationCenter.hpp"

namespace kestrova {

using platform::Json;

PreservedPreferences::PreservedPreferences() : PreservedPreferences(platform::UserDefaults::standard()) {}

// Only a reference is kept, so the defaults object must outlive this store; const getters still
// write through it.
PreservedPreferences::PreservedPreferences(platform::UserDefaults& defaults) : defaults_(defaults) {}

// A User over the same defaults is built on every call to read the username: "user1" and "recents"
// give "user1.recents", and no username gives ".recents".
std::string PreservedPreferences::key(const std::string& name) const {
  User user(defaults_, platform::Keychain("UserPreferences"));
  return user.vpnUsername().value_or("") + "." + name;
}

// The key ignores the username: client id 42 gives "42.vpnAccounts" whichever user is stored.
std::string PreservedPreferences::vpnAccountsKey() const {
  return std::to_string(defaults_.integerForKey(User::key("clientId"))) + ".vpnAccounts";
}

bool PreservedPreferences::plainBool(const char* name) const { return defaults_.boolForKey(key(name)); }
void PreservedPreferences::setPlainBool(const char* name, bool v) { defaults_.setBool(key(name), v); }

// The first read of an absent key stores true, so once resetToDefaults removes such a key, the
// next read restores true.
bool PreservedPreferences::boolDefaultingTrue(const char* name) const {
  auto k = key(name);
  if (!defaults_.has(k)) defaults_.setBool(k, true);
  return defaults_.boolForKey(k);
}

// An absent key, a value that is not an array of data, or an element of another kind all give an
// empty list, so callers cannot tell absence from a stored empty list.
std::vector<PreservedPreferences::Server> PreservedPreferences::serverList(const char* name) const {
  return codableArray<Server>(defaults_, key(name)).value_or(std::vector<Server>{});
}

std::vector<PreservedPreferences::Server> PreservedPreferences::recents() const { return serverList("recents"); }
void PreservedPreferences::setRecents(const std::vector<Server>& v) {
  setCodableArray(defaults_, std::optional(v), key("recents"));
  // Posts the new list after writing it; setFavorites posts nothing.
  platform::NotificationCenter::defaultCenter().post(kRecentsUpdatedNotification, v);
}
std::vector<PreservedPreferences::Server> PreservedPreferences::favorites() const { return serverList("favorites"); }
void PreservedPreferences::setFavorites(const std::vector<Server>& v) {
  setCodableArray(defaults_, std::optional(v), key("favorites"));
}
std::vector<UserAuthentication::VPNAccount> PreservedPreferences::vpnAccounts() const {
  return codableArray<UserAuthentication::VPNAccount>(defaults_, vpnAccountsKey())
      .value_or(std::vector<UserAuthentication::VPNAccount>{});
}
void PreservedPreferences::setVpnAccounts(const std::vector<UserAuthentication::VPNAccount>& v) {
  setCodableArray(defaults_, std::optional(v), vpnAccountsKey());
}

bool PreservedPreferences::allowVPNNotifications() const { return boolDefaultingTrue("allowVPNNotifications"); }
void PreservedPreferences::setAllowVPNNotifications(bool v) { setPlainBool("allowVPNNotifications", v); }
bool PreservedPreferences::enablePing() const { return plainBool("enablePing"); }
void PreservedPreferences::setEnablePing(bool v) { setPlainBool("enablePing", v); }
bool PreservedPreferences::isFromDetail() const { return plainBool("isFromDetail"); }
void PreservedPreferences::setIsFromDetail(bool v) { setPlainBool("isFromDetail", v); }
bool PreservedPreferences::isInstallNow() const { return plainBool("isInstallNow"); }
void PreservedPreferences::setIsInstallNow(bool v) { setPlainBool("isInstallNow", v); }

std::optional<platform::Date> PreservedPreferences::pingedAt() const { return defaults_.dateForKey(key("pingedAt")); }
void PreservedPreferences::setPingedAt(const std::optional<platform::Date>& v) {
  // Clearing removes the key instead of storing a placeholder.
  if (v)
    defaults_.setDate(key("pingedAt"), *v);
  else
    defaults_.remove(key("pingedAt"));
}

bool PreservedPreferences::launchOnStartUp() const { return boolDefaultingTrue("launchOnStartUp"); }
void PreservedPreferences::setLaunchOnStartUp(bool v) { setPlainBool("launchOnStartUp", v); }
bool PreservedPreferences::isAlreadyShownDetailScreen() const { return plainBool("isAlreadyShownDetailScreen"); }
void PreservedPreferences::setIsAlreadyShownDetailScreen(bool v) { setPlainBool("isAlreadyShownDetailScreen", v); }
bool PreservedPreferences::reconnectOnLaunch() const { return plainBool("reconnectOnLaunch"); }
void PreservedPreferences::setReconnectOnLaunch(bool v) { setPlainBool("reconnectOnLaunch", v); }
bool PreservedPreferences::allowByPass() const { return plainBool("allowByPass"); }
void PreservedPreferences::setAllowByPass(bool v) { setPlainBool("allowByPass", v); }
bool PreservedPreferences::allowStreaming() const { return plainBool("allowStreaming"); }
void PreservedPreferences::setAllowStreaming(bool v) { setPlainBool("allowStreaming", v); }
bool PreservedPreferences::preventSleep() const { return plainBool("preventSleep"); }
void PreservedPreferences::setPreventSleep(bool v) { setPlainBool("preventSleep", v); }
bool PreservedPreferences::autoConnectFromSleep() const { return plainBool("autoConnectFromSleep"); }
void PreservedPreferences::setAutoConnectFromSleep(bool v) { setPlainBool("autoConnectFromSleep", v); }
bool PreservedPreferences::enablePersonaliseServer() const { return plainBool("enablePersonaliseServer"); }
void PreservedPreferences::setEnablePersonaliseServer(bool v) { setPlainBool("enablePersonaliseServer", v); }
bool PreservedPreferences::automaticallyCheckForUpdate() const { return boolDefaultingTrue("automaticallyCheckForUpdate"); }
void PreservedPreferences::setAutomaticallyCheckForUpdate(bool v) { setPlainBool("automaticallyCheckForUpdate", v); }
bool PreservedPreferences::manuallyCheckForUpdate() const { return plainBool("manuallyCheckForUpdate"); }
void PreservedPreferences::setManuallyCheckForUpdate(bool v) { setPlainBool("manuallyCheckForUpdate", v); }
bool PreservedPreferences::automaticProtocol() const { return boolDefaultingTrue("automaticProtocol"); }

void PreservedPreferences::setAutomaticProtocol(bool v) {
  // Turning automatic selection on resets the selected protocol to IPSec before the flag is
  // written; turning it off keeps the selected protocol. The notification carries the new flag.
  if (v) setSelectedProtocol(VPNProtocol::IPSec);
  setPlainBool("automaticProtocol", v);
  platform::NotificationCenter::defaultCenter().post(kAutomaticProtocolChangedNotification, v);
}

PreservedPreferences::VPNProtocol PreservedPreferences::protocolAt(const char* name) const {
  auto value = defaults_.object(key(name));
  // Only an integer is accepted; an absent value, a value of another kind and an unknown raw
  // number all read as IPSec.
  if (!value || !value->is_number_integer()) return VPNProtocol::IPSec;
  return vpnProtocolFromRaw(value->get<long long>()).value_or(VPNProtocol::IPSec);
}

PreservedPreferences::VPNProtocol PreservedPreferences::selectedProtocol() const { return protocolAt("selectedProtocol"); }
void PreservedPreferences::setSelectedProtocol(VPNProtocol v) {
  // Stored as the enum's integer, which protocolAt reads back through vpnProtocolFromRaw.
  defaults_.setInteger(key("selectedProtocol"), static_cast<int>(v));
}
PreservedPreferences::VPNProtocol PreservedPreferences::dialedProtocol() const { return protocolAt("dialedProtocol"); }
void PreservedPreferences::setDialedProtocol(VPNProtocol v) {
  defaults_.setInteger(key("dialedProtocol"), static_cast<int>(v));
}

// A read with a side effect: the first call for a user stores "FALSE" and returns true, and every
// later call returns false, since any stored text counts.
bool PreservedPreferences::isFirstLogin() const {
  auto k = key("firstLogin");
  if (defaults_.stringForKey(k)) return false;
  defaults_.setString(k, "FALSE");
  return true;
}

bool PreservedPreferences::userTestGroup() const {
  auto k = key("userTestGroup");
  // A stored text other than the two group names counts as absent and is replaced by a fresh draw.
  // The draw is stored, so later calls and the tracker's "test_group" agree.
  auto stored = defaults_.stringForKey(k);
  if (stored == "GroupA") return false;
  if (stored == "GroupB") return true;
  bool groupB = platform::crypto::randomIndex(101) >= 50;
  defaults_.setString(k, groupB ? "GroupB" : "GroupA");
  return groupB;
}
void PreservedPreferences::setUserTestGroup(bool groupB) {
  defaults_.setString(key("userTestGroup"), groupB ? "GroupB" : "GroupA");
}

bool PreservedPreferences::desiredOutcomeAchieved() const { return plainBool("desiredOutcomeAchieved"); }
void PreservedPreferences::setDesiredOutcomeAchieved(bool v) { setPlainBool("desiredOutcomeAchieved", v); }
bool PreservedPreferences::ratedOnStore() const { return plainBool("ratedOnStore"); }
void PreservedPreferences::setRatedOnStore(bool v) { setPlainBool("ratedOnStore", v); }
bool PreservedPreferences::referredAFriend() const { return plainBool("referredAFriend"); }
void PreservedPreferences::setReferredAFriend(bool v) { setPlainBool("referredAFriend", v); }

// Returns what the user chose; true until they choose (never overwritten on read).
bool PreservedPreferences::autoReconnectOnConnectionDrop() const {
  auto k = key("autoReconnectOnConnectionDrop");
  return defaults_.has(k) ? defaults_.boolForKey(k) : true;
}
void PreservedPreferences::setAutoReconnectOnConnectionDrop(bool v) { setPlainBool("autoReconnectOnConnectionDrop", v); }

bool PreservedPreferences::onDemandRulesEnabled() const { return plainBool("onDemandRulesEnabled"); }
// Absent gives nothing rather than an empty list.
std::optional<std::vector<std::string>> PreservedPreferences::connectOnDemandMatchDomains() const {
  return defaults_.stringArrayForKey(key("connectOnDemandMatchDomains"));
}
bool PreservedPreferences::enableIKS() const { return plainBool("enableIKS"); }
void PreservedPreferences::setEnableIKS(bool v) { setPlainBool("enableIKS", v); }

std::optional<PreservedPreferences::Server> PreservedPreferences::autoConnectServer() const {
  return decodeFromDefaults<Server>(defaults_, key("autoConnectServer"));
}
void PreservedPreferences::setAutoConnectServer(const std::optional<Server>& v) {
  encodeToDefaults(v, key("autoConnectServer"), defaults_);
}

// Absent or unknown text falls back to AutoSelect.
PreservedPreferences::AutoConnectVia PreservedPreferences::autoConnectVia() const {
  auto text = defaults_.stringForKey(key("autoConnectVia"));
  auto parsed = text ? platform::fromRaw<AutoConnectVia>(*text) : std::nullopt;
  return parsed.value_or(AutoConnectVia::AutoSelect);
}
void PreservedPreferences::setAutoConnectVia(AutoConnectVia v) {
  defaults_.setString(key("autoConnectVia"), platform::rawValue(v));
}

bool PreservedPreferences::passwordChanged() const { return plainBool("passwordChanged"); }
void PreservedPreferences::setPasswordChanged(bool v) {
  setPlainBool("passwordChanged", v);
  platform::NotificationCenter::defaultCenter().post(kPasswordChangedNotification, v);
}

std::optional<PreservedPreferences::PersonalizeServers> PreservedPreferences::personalizeServer() const {
  return decodeFromDefaults<PersonalizeServers>(defaults_, key("personalizeServer"));
}
void PreservedPreferences::setPersonalizeServer(const std::optional<PersonalizeServers>& v) {
  // Clearing stores an empty value instead of removing the key, so personalizeServer then reads
  // back an empty map rather than nothing.
  encodeToDefaults(v.value_or(PersonalizeServers{}), key("personalizeServer"), defaults_);
}

std::optional<PreservedPreferences::Server> PreservedPreferences::dedicatedServer() const {
  return decodeFromDefaults<Server>(defaults_, key("dedicatedServer"));
}
void PreservedPreferences::setDedicatedServer(const std::optional<Server>& v) {
  encodeToDefaults(v, key("dedicatedServer"), defaults_);
  // Observers receive the server, or an empty std::any when it was cleared.
  platform::NotificationCenter::defaultCenter().post(kDedicatedIpUpdatedNotification, v ? std::any(*v) : std::any());
}

std::optional<Json> PreservedPreferences::dedicatedIpApiError() const {
  return decodeFromDefaults<Json>(defaults_, key("dedicatedIpApiError"));
}
void PreservedPreferences::setDedicatedIpApiError(const std::optional<Json>& error) {
  // Unlike the servers, clearing removes the key rather than writing JSON null.
  if (error)
    encodeToDefaults(*error, key("dedicatedIpApiError"), defaults_);
  else
    defaults_.remove(key("dedicatedIpApiError"));
}

// Both read true until a value is stored, and store true on their first read.
bool PreservedPreferences::isB2C() const { return boolDefaultingTrue("isB2C"); }
bool PreservedPreferences::connectToFallback() const { return boolDefaultingTrue("connectToFallback"); }
void PreservedPreferences::setConnectToFallback(bool v) { setPlainBool("connectToFallback", v); }
void PreservedPreferences::setReferralLink(const std::string& link) { defaults_.setString(key("referralLink"), link); }
void PreservedPreferences::setCountries(const std::vector<Server>& v) {
  setCodableArray(defaults_, std::optional(v), key("countries"));
}

bool PreservedPreferences::systemExtensionRequired() const {
  // Only a stored extension status of exactly 1 means no extension is required for TCP, UDP or
  // WireGuard; IPSec and IKEv2 never require one. The trailing return covers an enum value outside
  // the listed cases.
  AppPreferences app(defaults_, platform::Keychain("AppPreferences"));
  switch (selectedProtocol()) {
    case VPNProtocol::IPSec:
    case VPNProtocol::IKEv2:
      return false;
    case VPNProtocol::TCP:
    case VPNProtocol::UDP:
      return app.openVPNSystemExtensionStatus() != 1;
    case VPNProtocol::WireGuard:
      return app.wgSystemExtensionStatus() != 1;
  }
  return true;
}

// Joins, in stored order and separated by commas, the identifiers of the entries whose liked flag
// matches: entries a (liked), b (disliked) and c (liked) give "a,c" for liked and "b" for
// disliked. No location key, no stored map or an unknown location all give empty text.
std::string PreservedPreferences::serverIds(const std::optional<std::string>& locationKey, bool liked) const {
  if (!locationKey) return {};
  auto map = personalizeServer();
  if (!map) return {};
  auto it = map->find(*locationKey);
  if (it == map->end()) return {};
  std::string out;
  for (auto& entry : it->second) {
    if (entry.liked != liked) continue;
    if (!out.empty()) out += ',';
    out += entry.identifier;
  }
  return out;
}

std::string PreservedPreferences::dislikedServerIds(const std::optional<std::string>& locationKey) const {
  return serverIds(locationKey, false);
}
std::string PreservedPreferences::likedServerIds(const std::optional<std::string>& locationKey) const {
  return serverIds(locationKey, true);
}

// Does nothing without a stored username. Keys are built from that username directly rather than
// through key(); names not listed, such as the VPN accounts, "firstLogin", "userTestGroup" and
// "pingedAt", survive the reset.
void PreservedPreferences::resetToDefaults() {
  auto username = defaults_.stringForKey(User::key("vpnUsername"));
  if (!username) return;
  static const char* const kResetNames[] = {
      "recents", "favorites", "allowVPNNotifications", "connectedServer", "launchOnStartUp", "reconnectOnLaunch",
      "autoReconnectOnConnectionDrop", "onDemandRulesEnabled", "connectOnDemandMatchDomains", "preventSleep",
      "autoConnectFromSleep", "automaticallyCheckForUpdate", "enablePing", "autoConnectServer", "autoConnectVia",
      "automaticProtocol", "enablePersonaliseServer", "personalizeServer", "enableIKS", "connectToFallback",
      "selectedProtocol"};
  for (const char* name : kResetNames) defaults_.remove(*username + "." + name);

  AppPreferences app(defaults_, platform::Keychain("AppPreferences"));
  // The recommended server loses its favorite mark and is written back, possibly absent, before
  // the notifications go out, so observers read the updated value.
  auto recommended = app.recommendedServer();
  if (recommended) recommended->favorite = false;
  app.setRecommendedServer(recommended);

  auto& center = platform::NotificationCenter::defaultCenter();
  center.post(kVelaRecommendedServerUpdatedNotification,
              recommended ? std::any(*recommended) : std::any());
  center.post(kPreferencesRefreshedNotification);
}

std::string PreservedPreferences::title(AutoConnectVia via) {
  switch (via) {
    // AutoSelect and Recommended share one title.
    case AutoConnectVia::AutoSelect:
    case AutoConnectVia::Recommended:
      return platform::localized("general.recommendedlocation.title");
    case AutoConnectVia::LastConnected:
      return platform::localized("general.recentlyconnectedlocation.title");
    case AutoConnectVia::Location:
      return platform::localized("general.specificlocation.title");
  }
  return {};
}

PreservedPreferences::AutoConnectVia PreservedPreferences::autoConnectViaNamed(const std::string& text) {
  // AutoSelect comes first and shares its title with Recommended, so that title always gives
  // AutoSelect and never Recommended; unknown text also gives AutoSelect.
  for (auto via : {AutoConnectVia::AutoSelect, AutoConnectVia::Recommended, AutoConnectVia::LastConnected,
                   AutoConnectVia::Location})
    if (title(via) == text) return via;
  return AutoConnectVia::AutoSelect;
}

const std::vector<std::string>& PreservedPreferences::autoConnectTitles() {
  // Built once, in the language active at the first call, so a later language change does not
  // update it; the shared title appears twice.
  static const std::vector<std::string> titles = {
      title(AutoConnectVia::AutoSelect), title(AutoConnectVia::Recommended), title(AutoConnectVia::LastConnected),
      title(AutoConnectVia::Location)};
  return titles;
}

}  // namespace kestrova
