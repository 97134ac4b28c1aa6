/*
 * Declares the account record's accessors, two notification names and the stored texts for Status
 * and ClientType. Each setting pair maps to one user-defaults key built by key(), while the two
 * passwords live in the keychain under keychainItemName(). key, keychainItemName and
 * accountQueryItems are static, so they work without an instance; accountQueryItems builds its own
 * User when it needs the remembered sign-in details. clearSession writes the logged-out values
 * over the same keys the accessors use.
 */
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/account/AccountRecords.hpp"
#include "platform/foundation/Keychain.hpp"
#include "platform/foundation/RawEnum.hpp"
#include "platform/foundation/Url.hpp"
#include "platform/foundation/UserDefaults.hpp"

namespace kestrova {

// Posted by both setLoggedIn and clearSession, with a bool payload.
inline constexpr const char* kLoggedInChangedNotification = "UserPreferences.LoggedInChanged";
inline constexpr const char* kPasswordManagerUpdateNotification = "UserPreferences.PasswordManagerUpdate";

// The signed-in account's record: a thin view over the user defaults (keys
// "UserPreferences.<name>") and the keychain. It keeps no state, so any
// number of them may exist and all see the same account.
class User {
 public:
  // Inactive and In_active are distinct cases, stored as "inactive" and "in-active" respectively.
  // status() falls back to Unknown.
  enum class Status { Inactive, In_active, Active, Expired, Disabled, Unknown, Unpaid, Paid };
  // Empty is stored as "" and is the fallback case for clientType().
  enum class ClientType { Free, Paid, Unpaid, Trial, Empty };

  User();
  // The defaults store is held by reference and must outlive this object. The keychain is taken by
  // value and moved in.
  User(platform::UserDefaults& defaults, platform::Keychain keychain);

  // A const User still hands out a writable store, because the member is a reference.
  platform::UserDefaults& defaults() const { return defaults_; }
  platform::Keychain& keychain() { return keychain_; }

  bool loggedIn() const;
  // Stamps the sign-in time on true; always announces the change.
  void setLoggedIn(bool value);
  double loggedInTime() const;

  std::optional<std::string> vpnUsername() const;
  void setVpnUsername(const std::optional<std::string>& v);
  std::optional<std::string> loginUsername() const;
  void setLoginUsername(const std::optional<std::string>& v);
  // Reading an absent value writes true to the store first.
  bool rememberMe() const;
  void setRememberMe(bool v);
  std::int64_t clientId() const;
  void setClientId(std::int64_t v);
  std::optional<std::string> apiToken() const;
  void setApiToken(const std::optional<std::string>& v);
  std::optional<std::string> uuid() const;
  void setUuid(const std::optional<std::string>& v);
  std::optional<std::string> email() const;
  void setEmail(const std::optional<std::string>& v);
  std::string username() const;
  void setUsername(const std::string& v);
  std::string billingCycle() const;
  void setBillingCycle(const std::string& v);
  std::optional<std::string> billingPlan() const;
  void setBillingPlan(const std::optional<std::string>& v);
  std::string paymentGateway() const;
  void setPaymentGateway(const std::string& v);
  bool recurringGateway() const;
  void setRecurringGateway(bool v);
  // clearSession sets this to 2, not 0.
  std::int64_t autoRecurring() const;
  void setAutoRecurring(std::int64_t v);
  std::optional<std::string> signUpDate() const;
  void setSignUpDate(const std::optional<std::string>& v);
  std::optional<std::string> expiryDate() const;
  void setExpiryDate(const std::optional<std::string>& v);
  std::string expiryReason() const;
  void setExpiryReason(const std::string& v);
  std::string gracePeriodExpiry() const;
  void setGracePeriodExpiry(const std::string& v);
  std::int64_t graceDaysRemaining() const;
  void setGraceDaysRemaining(std::int64_t v);
  bool gracePeriod() const;
  void setGracePeriod(bool v);
  // Returns Unknown for absent or unparsable text.
  Status status() const;
  void setStatus(Status v);
  ClientType clientType() const;
  void setClientType(ClientType v);
  bool trial() const;
  void setTrial(bool v);
  std::optional<std::vector<ActiveAddon>> activeAddons() const;
  void setActiveAddons(const std::optional<std::vector<ActiveAddon>>& v);
  bool passwordManager() const;
  void setPasswordManager(bool v);
  std::optional<DedicatedIPDetail> dedicatedIPDetail() const;
  void setDedicatedIPDetail(const std::optional<DedicatedIPDetail>& v);
  // Returns nullopt both when the entry is absent and when its text does not parse.
  std::optional<LoginModel::Method> loginMethod() const;
  void setLoginMethod(const std::optional<LoginModel::Method>& v);
  bool authenticatedViaLogin() const;
  void setAuthenticatedViaLogin(bool v);
  bool readNotificationsFromFirestoreCache() const;
  void setReadNotificationsFromFirestoreCache(bool v);
  std::int64_t unreadNotificationCount() const;
  void setUnreadNotificationCount(std::int64_t v);
  bool isUserNotMigratedToFA() const;
  void setIsUserNotMigratedToFA(bool v);
  bool isUserNotMigratedToEmail() const;
  void setIsUserNotMigratedToEmail(bool v);
  std::optional<std::string> supportTicketNo() const;
  void setSupportTicketNo(const std::optional<std::string>& v);

  // Keychain items "<application id>.<name>".
  std::optional<std::string> vpnPassword() const;
  void setVpnPassword(const std::string& password, platform::KeychainAccess access);
  std::optional<std::string> loginPassword() const;
  void setLoginPassword(const std::string& password, platform::KeychainAccess access);
  static std::string keychainItemName(const std::string& item);

  // The web page's URL with the account's identification appended.
  static platform::Url accountQueryItems(const std::string& linkURL, const std::string& pathComponent,
                                         std::optional<LoginModel::Method> method,
                                         const std::optional<std::string>& username,
                                         const std::optional<std::string>& uuid,
                                         const std::optional<std::vector<std::pair<std::string, std::string>>>&
                                             extraItems = std::nullopt);

  // The logout reset.
  void clearSession();

  // Public and static. For example, key("email") gives "UserPreferences.email".
  static std::string key(const std::string& name) { return "UserPreferences." + name; }

 private:
  std::optional<std::string> optionalString(const char* name) const;
  void setOptionalString(const char* name, const std::optional<std::string>& v);
  bool boolDefaultingTrue(const char* name) const;

  // A reference, so every copy of a User writes to the same store.
  platform::UserDefaults& defaults_;
  // Mutable so that the const password getters can use the keychain.
  mutable platform::Keychain keychain_;
};

}  // namespace kestrova

// The stored texts are lowercase and differ from the case names, with a hyphen in "in-active".
// Changing a text here stops earlier stored values from parsing.
KESTROVA_RAW_ENUM(kestrova::User::Status, {kestrova::User::Status::Inactive, "inactive"},
                  {kestrova::User::Status::In_active, "in-active"}, {kestrova::User::Status::Active, "active"},
                  {kestrova::User::Status::Expired, "expired"}, {kestrova::User::Status::Disabled, "disabled"},
                  {kestrova::User::Status::Unknown, "unknown"}, {kestrova::User::Status::Unpaid, "unpaid"},
                  {kestrova::User::Status::Paid, "paid"})
KESTROVA_RAW_ENUM(kestrova::User::ClientType, {kestrova::User::ClientType::Free, "free"},
                  {kestrova::User::ClientType::Paid, "paid"}, {kestrova::User::ClientType::Unpaid, "unpaid"},
                  {kestrova::User::ClientType::Trial, "trial"}, {kestrova::User::ClientType::Empty, ""})
