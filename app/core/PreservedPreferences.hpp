/*
 * Declares the per-VPN-account settings store, one getter and setter pair per setting, with a few
 * members that are only read or only written (onDemandRulesEnabled, isB2C and
 * systemExtensionRequired have no setter; setReferralLink and setCountries have no getter). Each
 * pair names one user-defaults entry reached through key(), so the stored values follow whichever
 * VPN user name is current at the time of the call. Its only state is a reference to a
 * UserDefaults, so that store must outlive every PreservedPreferences built on it. The
 * AutoConnectVia text mapping after the namespace gives the stored form of the auto-connect
 * choice.
 */
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/account/UserAuthentication.hpp"
#include "app/core/User.hpp"
#include "app/core/VPNProtocol.hpp"
#include "app/locations/PersonalizeServerModel.hpp"
#include "app/locations/VelaDataFetcher.hpp"
#include "platform/foundation/Clock.hpp"
#include "platform/foundation/UserDefaults.hpp"

namespace kestrova {

// Notification names are plain C strings, so an observer matches one only by identical text.
inline constexpr const char* kPreferencesRefreshedNotification = "PreferencesRefreshed";
inline constexpr const char* kPasswordChangedNotification = "PasswordChanged";
inline constexpr const char* kAutomaticProtocolChangedNotification = "AutomaticProtocolChanged";
inline constexpr const char* kDedicatedIpUpdatedNotification = "DedicatedIpUpdated";

// The settings of one VPN account, under "<vpn user name>.<setting>" keys,
// so switching the account switches every setting at once. Keeps no state.
class PreservedPreferences {
 public:
  using VPNProtocol = kestrova::VPNProtocol;
  using Server = VelaDataFetcher::Server;
  using PersonalizeServer = PersonalizeServerModel::PersonalizeServer;
  using PersonalizeServers = std::map<std::string, std::vector<PersonalizeServer>>;

  // Each case is stored under the text of its own name (for example Location is stored as
  // "Location"). title() gives a separate display text, and autoConnectViaNamed matches against
  // that text.
  enum class AutoConnectVia { AutoSelect, Recommended, LastConnected, Location };
  static std::string title(AutoConnectVia via);
  // The first case whose title equals the text; AutoSelect when none does.
  static AutoConnectVia autoConnectViaNamed(const std::string& title);
  static const std::vector<std::string>& autoConnectTitles();

  PreservedPreferences();
  // Keeps only a reference to the given store, so the caller must keep it alive for the whole life
  // of this object.
  explicit PreservedPreferences(platform::UserDefaults& defaults);

  // "<vpn user name>.<name>", read anew at every access.
  std::string key(const std::string& name) const;
  std::string vpnAccountsKey() const;

  std::vector<Server> recents() const;
  void setRecents(const std::vector<Server>& v);
  std::vector<Server> favorites() const;
  void setFavorites(const std::vector<Server>& v);
  std::vector<UserAuthentication::VPNAccount> vpnAccounts() const;
  void setVpnAccounts(const std::vector<UserAuthentication::VPNAccount>& v);

  bool allowVPNNotifications() const;
  void setAllowVPNNotifications(bool v);
  bool enablePing() const;
  void setEnablePing(bool v);
  bool isFromDetail() const;
  void setIsFromDetail(bool v);
  bool isInstallNow() const;
  void setIsInstallNow(bool v);
  std::optional<platform::Date> pingedAt() const;
  void setPingedAt(const std::optional<platform::Date>& v);
  bool launchOnStartUp() const;
  void setLaunchOnStartUp(bool v);
  bool isAlreadyShownDetailScreen() const;
  void setIsAlreadyShownDetailScreen(bool v);
  bool reconnectOnLaunch() const;
  void setReconnectOnLaunch(bool v);
  bool allowByPass() const;
  void setAllowByPass(bool v);
  bool allowStreaming() const;
  void setAllowStreaming(bool v);
  bool preventSleep() const;
  void setPreventSleep(bool v);
  bool autoConnectFromSleep() const;
  void setAutoConnectFromSleep(bool v);
  bool enablePersonaliseServer() const;
  void setEnablePersonaliseServer(bool v);
  bool automaticallyCheckForUpdate() const;
  void setAutomaticallyCheckForUpdate(bool v);
  bool manuallyCheckForUpdate() const;
  void setManuallyCheckForUpdate(bool v);
  bool automaticProtocol() const;
  // True first resets the protocol to IPSec; announces the change.
  void setAutomaticProtocol(bool v);
  VPNProtocol selectedProtocol() const;
  void setSelectedProtocol(VPNProtocol v);
  VPNProtocol dialedProtocol() const;
  void setDialedProtocol(VPNProtocol v);
  // True once per account: the first read marks the account.
  bool isFirstLogin() const;
  // True means "GroupB"; drawn and stored on first read.
  bool userTestGroup() const;
  void setUserTestGroup(bool groupB);
  bool desiredOutcomeAchieved() const;
  void setDesiredOutcomeAchieved(bool v);
  bool ratedOnStore() const;
  void setRatedOnStore(bool v);
  bool referredAFriend() const;
  void setReferredAFriend(bool v);
  // True when never written.
  bool autoReconnectOnConnectionDrop() const;
  void setAutoReconnectOnConnectionDrop(bool v);
  // Read-only here: no setter for this value is declared.
  bool onDemandRulesEnabled() const;
  std::optional<std::vector<std::string>> connectOnDemandMatchDomains() const;
  bool enableIKS() const;
  void setEnableIKS(bool v);
  std::optional<Server> autoConnectServer() const;
  void setAutoConnectServer(const std::optional<Server>& v);
  AutoConnectVia autoConnectVia() const;
  void setAutoConnectVia(AutoConnectVia v);
  bool passwordChanged() const;
  void setPasswordChanged(bool v);
  std::optional<PersonalizeServers> personalizeServer() const;
  void setPersonalizeServer(const std::optional<PersonalizeServers>& v);
  std::optional<Server> dedicatedServer() const;
  void setDedicatedServer(const std::optional<Server>& v);
  std::optional<platform::Json> dedicatedIpApiError() const;
  void setDedicatedIpApiError(const std::optional<platform::Json>& error);
  bool isB2C() const;
  bool connectToFallback() const;
  void setConnectToFallback(bool v);
  // Write-only here: no matching getter is declared, and the same holds for setCountries.
  void setReferralLink(const std::string& link);
  void setCountries(const std::vector<Server>& v);

  bool systemExtensionRequired() const;
  // Both this and likedServerIds share the private serverIds, which differs between them only by
  // its liked flag.
  std::string dislikedServerIds(const std::optional<std::string>& locationKey) const;
  std::string likedServerIds(const std::optional<std::string>& locationKey) const;

  // Clears the account's settings back to their defaults (the clear-preferences dialog).
  void resetToDefaults();

 private:
  // These helpers take a bare setting name rather than a full key.
  bool plainBool(const char* name) const;
  void setPlainBool(const char* name, bool v);
  bool boolDefaultingTrue(const char* name) const;
  VPNProtocol protocolAt(const char* name) const;
  std::vector<Server> serverList(const char* name) const;
  std::string serverIds(const std::optional<std::string>& locationKey, bool liked) const;

  // Because this member is a reference, copies share the same store and copy assignment is
  // implicitly deleted.
  platform::UserDefaults& defaults_;
};

}  // namespace kestrova

// Placed at global scope with fully qualified names. It supplies the text that platform::rawValue
// writes and platform::fromRaw reads, so changing a text here makes previously stored values fail
// to parse.
KESTROVA_RAW_ENUM(kestrova::PreservedPreferences::AutoConnectVia,
                  {kestrova::PreservedPreferences::AutoConnectVia::AutoSelect, "AutoSelect"},
                  {kestrova::PreservedPreferences::AutoConnectVia::Recommended, "Recommended"},
                  {kestrova::PreservedPreferences::AutoConnectVia::LastConnected, "LastConnected"},
                  {kestrova::PreservedPreferences::AutoConnectVia::Location, "Location"})
