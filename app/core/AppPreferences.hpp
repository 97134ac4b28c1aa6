/*
 * Declares AppPreferences, the notification names its users share, and the two record types it
 * stores as JSON together with their to_json/from_json pairs. Every getter and setter maps one
 * setting onto a key built by key(). Extension status changes are announced through
 * kExtensionStatusChangedNotification.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/api/Domain.hpp"
#include "app/locations/VelaDataFetcher.hpp"
#include "app/vpn/Vela.hpp"
#include "platform/foundation/Clock.hpp"
#include "platform/foundation/Keychain.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "sdk/vela/VelaLocations.hpp"

namespace kestrova {

// Names for the notification centre; of these three, only kExtensionStatusChangedNotification is
// posted by this class, with a bool that is true for a ready status.
inline constexpr const char* kVelaRecommendedServerUpdatedNotification = "VelaRecommendedServerUpdated";
inline constexpr const char* kKestrovaVPNPreferencesNotification = "KestrovaVPNPreferences";
inline constexpr const char* kExtensionStatusChangedNotification = "ExtensionStatusChanged";

// Application-wide settings and caches (keys "AppPreference.<name>"): a thin
// view over the user defaults and the keychain, keeping no state.
class AppPreferences {
 public:
  // Encoded under AppPreference.updateAvailable; decoding requires all four fields by name.
  struct UpdateAvailable {
    std::string availableVersion;
    std::string forcedTillVersion;
    std::string releaseNoteURL;
    std::string downloadUrl;
  };

  // Encoded under AppPreference.lastConnection; nasIdentifier is the one member that may be absent
  // from the stored JSON, and both flags default to false.
  struct LastConnection {
    Vela::SelectedInterface selectedInterface;
    Vela::ConnectVia connectVia;
    Vela::SelectedInterfaceScreen selectedInterfaceScreen;
    Vela::ConnectionInitiatedBy connectionInitiatedBy;
    VelaDataFetcher::Server server;
    std::optional<std::string> nasIdentifier;
    bool dialedWithQRServer = false;
    bool isDialedWithOVPNObfuscatedServer = false;
  };

  AppPreferences();
  // The defaults are kept by reference and must outlive this object; the keychain is taken by
  // value.
  AppPreferences(platform::UserDefaults& defaults, platform::Keychain keychain);

  // Prefixes every defaults key, so key("version") is "AppPreference.version"; appInstallTime and
  // the keychain items do not use it.
  static std::string key(const std::string& name) { return "AppPreference." + name; }

  std::optional<std::string> version() const;
  void setVersion(const std::string& v);
  // When nothing decodes, falls back to the current short version and the tracking-tagged
  // release-notes page; the fallback is not saved.
  UpdateAvailable updateAvailable() const;
  void setUpdateAvailable(const UpdateAvailable& v);
  // Writes the build's value on first read (0 or absent).
  std::int64_t dataStoreVersion() const;
  void setDataStoreVersion(std::int64_t v);
  std::optional<std::string> onGoingConnectionId() const;
  void setOnGoingConnectionId(const std::optional<std::string>& v);
  std::optional<LastConnection> lastConnection() const;
  void setLastConnection(const std::optional<LastConnection>& v);
  std::optional<std::string> lastFeedbackConnectionId() const;
  void setLastFeedbackConnectionId(const std::optional<std::string>& v);
  std::optional<VelaDataFetcher::Server> recommendedServer() const;
  void setRecommendedServer(const std::optional<VelaDataFetcher::Server>& v);
  std::optional<VelaDataFetcher::Server> serverToAddInRecent() const;
  void setServerToAddInRecent(const std::optional<VelaDataFetcher::Server>& v);
  // Stored through codableArray and setCodableArray rather than encodeToDefaults.
  std::optional<std::vector<vela::VelaCountry>> countries() const;
  void setCountries(const std::optional<std::vector<vela::VelaCountry>>& v);
  std::optional<std::vector<std::string>> exculdedIdentifiersForSwitchServer() const;
  void setExculdedIdentifiersForSwitchServer(const std::optional<std::vector<std::string>>& v);
  std::int64_t manualDisconnectionCount() const;
  void setManualDisconnectionCount(std::int64_t v);
  // Only a JSON object is kept; setting anything else removes the value.
  std::optional<platform::Json> mixpanelConnectedProperties() const;
  void setMixpanelConnectedProperties(const std::optional<platform::Json>& v);
  std::optional<std::string> publicIpAddress() const;
  void setPublicIpAddress(const std::optional<std::string>& v);
  std::optional<std::string> preferredLanguageCode() const;
  void setPreferredLanguageCode(const std::optional<std::string>& v);
  bool hideFromDock() const;
  void setHideFromDock(bool v);
  // 0 system default, 1 light, 2 dark.
  std::int64_t appearance() const;
  void setAppearance(std::int64_t v);
  // The localised titles of the three appearance options, in order.
  static const std::vector<std::string>& appearanceTitles();
  // Extension statuses 0 to 4; 1 means ready. Other stored values read as none.
  std::optional<int> openVPNSystemExtensionStatus() const;
  void setOpenVPNSystemExtensionStatus(int status);
  std::optional<int> wgSystemExtensionStatus() const;
  void setWgSystemExtensionStatus(int status);
  std::int64_t openVPNSystemExtensionErrorCode() const;
  void setOpenVPNSystemExtensionErrorCode(std::int64_t v);
  std::int64_t wgSystemExtensionErrorCode() const;
  void setWgSystemExtensionErrorCode(std::int64_t v);
  Domain activeDomain() const;
  void setActiveDomain(const Domain& v);
  // The install time of the signed-in account ("<vpn user name>.appInstallTime").
  std::optional<platform::Date> appInstallTime() const;

  // The keychain item "<release code>_API_<name>"; the empty text when absent.
  std::string apiKeychainValue(const std::string& name) const;
  void setApiKeychainValue(const std::string& value, const std::string& name);

  // The built-in pair of hosts and the release-notes page.
  static Domain defaultDomain();
  static std::string releaseNotesPage();

 private:
  // Shared by both extension getters and setters; name is the bare setting name, which key()
  // prefixes.
  std::optional<int> extensionStatus(const char* name) const;
  void setExtensionStatus(const char* name, int status);

  // Not owned; every read and write goes straight to this store, so no value is cached here.
  platform::UserDefaults& defaults_;
  // Mutable so that const members such as apiKeychainValue can use it.
  mutable platform::Keychain keychain_;
};

void to_json(platform::Json& j, const AppPreferences::UpdateAvailable& v);
void from_json(const platform::Json& j, AppPreferences::UpdateAvailable& v);
void to_json(platform::Json& j, const AppPreferences::LastConnection& v);
void from_json(const platform::Json& j, AppPreferences::LastConnection& v);

}  // namespace kestrova
