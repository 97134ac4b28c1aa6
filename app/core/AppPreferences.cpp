/*
 * Reads and writes each application setting through the injected UserDefaults under
 * AppPreferences::key, and two API values through the keychain under a release-code prefix.
 * Optional setters remove the key for an empty value, so the getter returns none rather than an
 * empty text. Structured values go through encodeToDefaults and decodeFromDefaults, using the
 * to_json/from_json pairs at the end of the file. A few getters supply a built-in default when
 * nothing usable is stored, and dataStoreVersion also writes that default back.
 */
#include "app/core/AppPreferences.hpp"

#include "app/core/BundleInfo.hpp"
#include "app/core/DefaultsCoding.hpp"
#include "app/core/User.hpp"
#include "app/ui/TrackingParameters.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/Localizer.hpp"
#include "platform/foundation/NotificationCenter.hpp"

namespace kestrova {

using platform::Json;
using platform::optionalField;
using platform::requireField;

// Delegates to the injecting constructor with the process-wide standard defaults and a keychain
// named "AppPreferences".
AppPreferences::AppPreferences() : AppPreferences(platform::UserDefaults::standard(), platform::Keychain("AppPreferences")) {}

// The defaults are held by reference, so the object passed in must outlive this one; the keychain
// is moved in and owned.
AppPreferences::AppPreferences(platform::UserDefaults& defaults, platform::Keychain keychain)
    : defaults_(defaults), keychain_(std::move(keychain)) {}

namespace {
// An empty optional deletes the key instead of writing an empty text, so a later stringForKey read
// gives none.
void setOptionalString(platform::UserDefaults& d, const std::string& key, const std::optional<std::string>& v) {
  if (v)
    d.setString(key, *v);
  else
    d.remove(key);
}
}  // namespace

std::optional<std::string> AppPreferences::version() const { return defaults_.stringForKey(key("version")); }
void AppPreferences::setVersion(const std::string& v) { defaults_.setString(key("version"), v); }

// Built from the bundle's "auth" host and then its "api" host; nothing is stored.
Domain AppPreferences::defaultDomain() {
  auto& bundle = platform::Bundle::main();
  return Domain{bundle.serviceHost("auth"), bundle.serviceHost("api")};
}

std::string AppPreferences::releaseNotesPage() {
  return "https://" + platform::Bundle::main().serviceHost("help") + "/release-notes";
}

AppPreferences::UpdateAvailable AppPreferences::updateAvailable() const {
  // A stored record that decodes is returned as it is; otherwise a fallback is built and not
  // saved.
  if (auto stored = decodeFromDefaults<UpdateAvailable>(defaults_, key("updateAvailable"))) return *stored;
  std::string page = releaseNotesPage();
  // Tracking parameters are added only when the page parses as a URL; otherwise the plain page is
  // used.
  if (auto url = platform::Url::parse(page)) page = withTrackingParameters(*url).absoluteString();
  // In the fallback, the available and forced-till versions both equal the running short version,
  // and the download URL is empty.
  return UpdateAvailable{shortVersionString(), shortVersionString(), page, ""};
}
void AppPreferences::setUpdateAvailable(const UpdateAvailable& v) { encodeToDefaults(v, key("updateAvailable"), defaults_); }

std::int64_t AppPreferences::dataStoreVersion() const {
  std::int64_t stored = defaults_.integerForKey(key("dataStoreVersion"));
  // A stored 0 counts as unset: after setDataStoreVersion(0), the next read writes and returns the
  // bundle's Data Store Version instead.
  if (stored != 0) return stored;
  std::int64_t build = kestrova::dataStoreVersion();
  // The write happens inside a const getter through the defaults reference, so the first read
  // fixes the value that later reads return.
  defaults_.setInteger(key("dataStoreVersion"), build);
  return build;
}
void AppPreferences::setDataStoreVersion(std::int64_t v) { defaults_.setInteger(key("dataStoreVersion"), v); }

std::optional<std::string> AppPreferences::onGoingConnectionId() const {
  return defaults_.stringForKey(key("onGoingConnectionId"));
}
void AppPreferences::setOnGoingConnectionId(const std::optional<std::string>& v) {
  setOptionalString(defaults_, key("onGoingConnectionId"), v);
}

std::optional<AppPreferences::LastConnection> AppPreferences::lastConnection() const {
  return decodeFromDefaults<LastConnection>(defaults_, key("lastConnection"));
}
// An empty value removes the key, unlike setRecommendedServer and setServerToAddInRecent, which
// hand the optional itself to encodeToDefaults.
void AppPreferences::setLastConnection(const std::optional<LastConnection>& v) {
  if (v)
    encodeToDefaults(*v, key("lastConnection"), defaults_);
  else
    defaults_.remove(key("lastConnection"));
}

std::optional<std::string> AppPreferences::lastFeedbackConnectionId() const {
  return defaults_.stringForKey(key("lastFeedbackConnectionId"));
}
void AppPreferences::setLastFeedbackConnectionId(const std::optional<std::string>& v) {
  setOptionalString(defaults_, key("lastFeedbackConnectionId"), v);
}

std::optional<VelaDataFetcher::Server> AppPreferences::recommendedServer() const {
  return decodeFromDefaults<VelaDataFetcher::Server>(defaults_, key("recommendedServer"));
}
void AppPreferences::setRecommendedServer(const std::optional<VelaDataFetcher::Server>& v) {
  encodeToDefaults(v, key("recommendedServer"), defaults_);
}

std::optional<VelaDataFetcher::Server> AppPreferences::serverToAddInRecent() const {
  return decodeFromDefaults<VelaDataFetcher::Server>(defaults_, key("serverToAddInRecent"));
}
void AppPreferences::setServerToAddInRecent(const std::optional<VelaDataFetcher::Server>& v) {
  encodeToDefaults(v, key("serverToAddInRecent"), defaults_);
}

std::optional<std::vector<vela::VelaCountry>> AppPreferences::countries() const {
  return codableArray<vela::VelaCountry>(defaults_, key("countries"));
}
void AppPreferences::setCountries(const std::optional<std::vector<vela::VelaCountry>>& v) {
  setCodableArray(defaults_, v, key("countries"));
}

std::optional<std::vector<std::string>> AppPreferences::exculdedIdentifiersForSwitchServer() const {
  return defaults_.stringArrayForKey(key("exculdedIdentifiersForSwitchServer"));
}
void AppPreferences::setExculdedIdentifiersForSwitchServer(const std::optional<std::vector<std::string>>& v) {
  // Written as a JSON array of texts and read back with stringArrayForKey.
  if (v)
    defaults_.set(key("exculdedIdentifiersForSwitchServer"), Json(*v));
  else
    defaults_.remove(key("exculdedIdentifiersForSwitchServer"));
}

std::int64_t AppPreferences::manualDisconnectionCount() const {
  return defaults_.integerForKey(key("manualDisconnectionCount"));
}
void AppPreferences::setManualDisconnectionCount(std::int64_t v) {
  defaults_.setInteger(key("manualDisconnectionCount"), v);
}

std::optional<Json> AppPreferences::mixpanelConnectedProperties() const {
  return defaults_.dictionaryForKey(key("mixpanelConnectedProperties"));
}
void AppPreferences::setMixpanelConnectedProperties(const std::optional<Json>& v) {
  // Only a JSON object is stored; an empty optional or any other JSON kind, such as an array or
  // number, removes the key.
  if (v && v->is_object())
    defaults_.set(key("mixpanelConnectedProperties"), *v);
  else
    defaults_.remove(key("mixpanelConnectedProperties"));
}

std::optional<std::string> AppPreferences::publicIpAddress() const {
  return defaults_.stringForKey(key("publicIpAddress"));
}
void AppPreferences::setPublicIpAddress(const std::optional<std::string>& v) {
  setOptionalString(defaults_, key("publicIpAddress"), v);
}

std::optional<std::string> AppPreferences::preferredLanguageCode() const {
  return defaults_.stringForKey(key("preferredLanguageCode"));
}
void AppPreferences::setPreferredLanguageCode(const std::optional<std::string>& v) {
  setOptionalString(defaults_, key("preferredLanguageCode"), v);
}

bool AppPreferences::hideFromDock() const { return defaults_.boolForKey(key("hideFromDock")); }
void AppPreferences::setHideFromDock(bool v) { defaults_.setBool(key("hideFromDock"), v); }

const std::vector<std::string>& AppPreferences::appearanceTitles() {
  // Built once per process on the first call, so a language change later in the run does not
  // relabel the titles.
  static const std::vector<std::string> titles = {platform::localized("appearance.system.default"),
                                                  platform::localized("appearance.light"),
                                                  platform::localized("appearance.dark")};
  return titles;
}

std::int64_t AppPreferences::appearance() const {
  std::int64_t stored = defaults_.integerForKey(key("appearance"));
  // Stored values 0 to 2 are returned as they are; only an out-of-range value, such as 5 or -1,
  // reaches the search below.
  if (stored >= 0 && stored <= 2) return stored;
  const auto& titles = appearanceTitles();
  // The fallback is the index of a localised title that reads exactly "light", or 2 when no title
  // does.
  for (size_t i = 0; i < titles.size(); ++i)
    if (titles[i] == "light") return static_cast<std::int64_t>(i);
  return 2;
}
void AppPreferences::setAppearance(std::int64_t v) { defaults_.setInteger(key("appearance"), v); }

std::optional<int> AppPreferences::extensionStatus(const char* name) const {
  auto value = defaults_.object(key(name));
  // Anything but a stored integer, such as a missing key or the text "1", gives none; so does an
  // integer outside 0 to 4, such as 7.
  if (!value || !value->is_number_integer()) return std::nullopt;
  auto status = value->get<std::int64_t>();
  if (status < 0 || status > 4) return std::nullopt;
  return static_cast<int>(status);
}

// Any int is written, even one the getter will read back as none.
void AppPreferences::setExtensionStatus(const char* name, int status) {
  defaults_.setInteger(key(name), status);
  // Posted after the write, so observers that read the status see the new value; the payload is
  // true only for status 1.
  platform::NotificationCenter::defaultCenter().post(kExtensionStatusChangedNotification, status == 1);
}

std::optional<int> AppPreferences::openVPNSystemExtensionStatus() const {
  return extensionStatus("openVPNSystemExtensionStatus");
}
void AppPreferences::setOpenVPNSystemExtensionStatus(int status) {
  setExtensionStatus("openVPNSystemExtensionStatus", status);
}
std::optional<int> AppPreferences::wgSystemExtensionStatus() const { return extensionStatus("wgSystemExtensionStatus"); }
void AppPreferences::setWgSystemExtensionStatus(int status) { setExtensionStatus("wgSystemExtensionStatus", status); }

std::int64_t AppPreferences::openVPNSystemExtensionErrorCode() const {
  return defaults_.integerForKey(key("openVPNSystemExtensionErrorCode"));
}
void AppPreferences::setOpenVPNSystemExtensionErrorCode(std::int64_t v) {
  defaults_.setInteger(key("openVPNSystemExtensionErrorCode"), v);
}
std::int64_t AppPreferences::wgSystemExtensionErrorCode() const {
  return defaults_.integerForKey(key("wgSystemExtensionErrorCode"));
}
void AppPreferences::setWgSystemExtensionErrorCode(std::int64_t v) {
  defaults_.setInteger(key("wgSystemExtensionErrorCode"), v);
}

Domain AppPreferences::activeDomain() const {
  // value_or evaluates defaultDomain on every call, reading the bundle even when a stored Domain
  // is returned.
  return decodeFromDefaults<Domain>(defaults_, key("activeDomain")).value_or(defaultDomain());
}
void AppPreferences::setActiveDomain(const Domain& v) { encodeToDefaults(v, key("activeDomain"), defaults_); }

std::optional<platform::Date> AppPreferences::appInstallTime() const {
  // Not under the AppPreference. prefix: the key is the VPN user name plus ".appInstallTime", or
  // just ".appInstallTime" when the User has no name.
  std::string name = User().vpnUsername().value_or("");
  return defaults_.dateForKey(name + ".appInstallTime");
}

std::string AppPreferences::apiKeychainValue(const std::string& name) const {
  // The release code is read from the bundle on each call, so with no Release Code set and name
  // "token" the item is "PRODUCTION_API_token".
  return keychain_.get(releaseCode() + "_API_" + name).value_or("");
}

void AppPreferences::setApiKeychainValue(const std::string& value, const std::string& name) {
  // Writes under the same release-code-prefixed name that apiKeychainValue reads, so a value set
  // by one build is not seen by a build with another release code.
  keychain_.set(value, releaseCode() + "_API_" + name);
}

void to_json(Json& j, const AppPreferences::UpdateAvailable& v) {
  // These field names must stay in step with from_json below, which requires each of the four.
  j = Json{{"availableVersion", v.availableVersion},
           {"forcedTillVersion", v.forcedTillVersion},
           {"releaseNoteURL", v.releaseNoteURL},
           {"downloadUrl", v.downloadUrl}};
}

void from_json(const Json& j, AppPreferences::UpdateAvailable& v) {
  requireField(j, "availableVersion", v.availableVersion);
  requireField(j, "forcedTillVersion", v.forcedTillVersion);
  requireField(j, "releaseNoteURL", v.releaseNoteURL);
  requireField(j, "downloadUrl", v.downloadUrl);
}

void to_json(Json& j, const AppPreferences::LastConnection& v) {
  j = Json{{"selectedInterface", v.selectedInterface},
           {"connectVia", v.connectVia},
           {"selectedInterfaceScreen", v.selectedInterfaceScreen},
           {"connectionInitiatedBy", v.connectionInitiatedBy},
           {"server", v.server},
           {"dialedWithQRServer", v.dialedWithQRServer},
           {"isDialedWithOVPNObfuscatedServer", v.isDialedWithOVPNObfuscatedServer}};
  // An empty nasIdentifier is left out rather than written as null, which matches the
  // optionalField read in from_json.
  if (v.nasIdentifier) j["nasIdentifier"] = *v.nasIdentifier;
}

void from_json(const Json& j, AppPreferences::LastConnection& v) {
  requireField(j, "selectedInterface", v.selectedInterface);
  requireField(j, "connectVia", v.connectVia);
  requireField(j, "selectedInterfaceScreen", v.selectedInterfaceScreen);
  requireField(j, "connectionInitiatedBy", v.connectionInitiatedBy);
  requireField(j, "server", v.server);
  // The one field that may be missing; every other key goes through requireField.
  optionalField(j, "nasIdentifier", v.nasIdentifier);
  requireField(j, "dialedWithQRServer", v.dialedWithQRServer);
  requireField(j, "isDialedWithOVPNObfuscatedServer", v.isDialedWithOVPNObfuscatedServer);
}

}  // namespace kestrova
