/*
 * Implements User's accessors as direct reads and writes of user-defaults keys built by key() and
 * of keychain items named by keychainItemName(). Nothing is cached, so each getter sees the latest
 * write made through any User on the same store. Optional strings are deleted rather than stored
 * when empty, and enum settings are kept as raw text and parsed back with a fallback case.
 * accountQueryItems builds a web URL carrying tracking parameters, the username and, for email
 * sign-ins, a uuid with a salted MD5 token. clearSession writes the logged-out values, and the
 * order of its steps matters.
 */
#include "app/core/User.hpp"

#include "app/core/BundleInfo.hpp"
#include "app/core/CryptoHelpers.hpp"
#include "app/core/DefaultsCoding.hpp"
#include "app/ui/AppScreen.hpp"
#include "app/ui/TrackingParameters.hpp"
#include "platform/foundation/NotificationCenter.hpp"

namespace kestrova {

namespace {
// Prepended to the value before hashing, to make the account token.
constexpr const char* kTokenSalt = "zantic";
}  // namespace

// Every User built this way reruns the constructor's registration and removals, including the
// temporary one that accountQueryItems creates.
User::User() : User(platform::UserDefaults::standard(), platform::Keychain("UserPreferences")) {}

User::User(platform::UserDefaults& defaults, platform::Keychain keychain)
    : defaults_(defaults), keychain_(std::move(keychain)) {
  // Registers true as the fallback for rememberMe. boolDefaultingTrue separately writes true when
  // the key is absent.
  defaults_.registerDefaults({{key("rememberMe"), true}});
  // Old plain-text places of the two passwords; never written any more.
  defaults_.remove(key("vpnPassword"));
  defaults_.remove(key("loginPassword"));
}

// Reads the full key "UserPreferences.<name>". For example, the name "email" is read from
// "UserPreferences.email".
std::optional<std::string> User::optionalString(const char* name) const { return defaults_.stringForKey(key(name)); }

// Passing nullopt deletes the entry, so the matching getter reads nullopt again instead of an
// empty string.
void User::setOptionalString(const char* name, const std::optional<std::string>& v) {
  if (v)
    defaults_.setString(key(name), *v);
  else
    defaults_.remove(key(name));
}

// The first read of an absent key writes true, so this const getter has a side effect on the
// store; the reference member is what allows that. After that, an explicit false persists.
bool User::boolDefaultingTrue(const char* name) const {
  if (!defaults_.has(key(name))) defaults_.setBool(key(name), true);
  return defaults_.boolForKey(key(name));
}

bool User::loggedIn() const { return defaults_.boolForKey(key("loggedIn")); }

// True also stamps loggedInTime, in seconds since 1970 from Clock::current(), and removes
// "user.verifiedEmail". That key is literal and is not passed through key(). False leaves the old
// stamp in place. The notification is posted in both cases, with the value as its payload.
void User::setLoggedIn(bool value) {
  defaults_.setBool(key("loggedIn"), value);
  if (value) {
    defaults_.setDouble(key("loggedInTime"), platform::timeIntervalSince1970(platform::Clock::current().now()));
    defaults_.remove("user.verifiedEmail");
  }
  platform::NotificationCenter::defaultCenter().post(kLoggedInChangedNotification, value);
}

double User::loggedInTime() const { return defaults_.doubleForKey(key("loggedInTime")); }

std::optional<std::string> User::vpnUsername() const { return optionalString("vpnUsername"); }
void User::setVpnUsername(const std::optional<std::string>& v) { setOptionalString("vpnUsername", v); }
std::optional<std::string> User::loginUsername() const { return optionalString("loginUsername"); }
void User::setLoginUsername(const std::optional<std::string>& v) { setOptionalString("loginUsername", v); }
bool User::rememberMe() const { return boolDefaultingTrue("rememberMe"); }
void User::setRememberMe(bool v) { defaults_.setBool(key("rememberMe"), v); }
std::int64_t User::clientId() const { return defaults_.integerForKey(key("clientId")); }
void User::setClientId(std::int64_t v) { defaults_.setInteger(key("clientId"), v); }
std::optional<std::string> User::apiToken() const { return optionalString("apiToken"); }
void User::setApiToken(const std::optional<std::string>& v) { setOptionalString("apiToken", v); }
std::optional<std::string> User::uuid() const { return optionalString("uuid"); }
void User::setUuid(const std::optional<std::string>& v) { setOptionalString("uuid", v); }
std::optional<std::string> User::email() const { return optionalString("email"); }
void User::setEmail(const std::optional<std::string>& v) { setOptionalString("email", v); }
// Returns "" when the entry is absent. The setter always writes, so there is no path here that
// removes the entry.
std::string User::username() const { return optionalString("username").value_or(""); }
void User::setUsername(const std::string& v) { defaults_.setString(key("username"), v); }
std::string User::billingCycle() const { return optionalString("billingCycle").value_or(""); }
void User::setBillingCycle(const std::string& v) { defaults_.setString(key("billingCycle"), v); }
std::optional<std::string> User::billingPlan() const { return optionalString("billingPlan"); }
void User::setBillingPlan(const std::optional<std::string>& v) { setOptionalString("billingPlan", v); }
std::string User::paymentGateway() const { return optionalString("paymentGateway").value_or(""); }
void User::setPaymentGateway(const std::string& v) { defaults_.setString(key("paymentGateway"), v); }
bool User::recurringGateway() const { return defaults_.boolForKey(key("recurringGateway")); }
void User::setRecurringGateway(bool v) { defaults_.setBool(key("recurringGateway"), v); }
std::int64_t User::autoRecurring() const { return defaults_.integerForKey(key("autoRecurring")); }
void User::setAutoRecurring(std::int64_t v) { defaults_.setInteger(key("autoRecurring"), v); }
std::optional<std::string> User::signUpDate() const { return optionalString("signUpDate"); }
void User::setSignUpDate(const std::optional<std::string>& v) { setOptionalString("signUpDate", v); }
std::optional<std::string> User::expiryDate() const { return optionalString("expiryDate"); }
void User::setExpiryDate(const std::optional<std::string>& v) { setOptionalString("expiryDate", v); }
std::string User::expiryReason() const { return optionalString("expiryReason").value_or(""); }
void User::setExpiryReason(const std::string& v) { defaults_.setString(key("expiryReason"), v); }
std::string User::gracePeriodExpiry() const { return optionalString("gracePeriodExpiry").value_or(""); }
void User::setGracePeriodExpiry(const std::string& v) { defaults_.setString(key("gracePeriodExpiry"), v); }
std::int64_t User::graceDaysRemaining() const { return defaults_.integerForKey(key("graceDaysRemaining")); }
void User::setGraceDaysRemaining(std::int64_t v) { defaults_.setInteger(key("graceDaysRemaining"), v); }
bool User::gracePeriod() const { return defaults_.boolForKey(key("gracePeriod")); }
void User::setGracePeriod(bool v) { defaults_.setBool(key("gracePeriod"), v); }

// An absent or unrecognized text gives Unknown. For example, "in-active" parses to In_active,
// while "pending" falls back to Unknown.
User::Status User::status() const {
  auto text = optionalString("status");
  auto parsed = text ? platform::fromRaw<Status>(*text) : std::nullopt;
  return parsed.value_or(Status::Unknown);
}
void User::setStatus(Status v) { defaults_.setString(key("status"), platform::rawValue(v)); }

// An absent or unrecognized text falls back to Empty. Because Empty's own text is "", a stored ""
// also parses to Empty.
User::ClientType User::clientType() const {
  auto text = optionalString("clientType");
  auto parsed = text ? platform::fromRaw<ClientType>(*text) : std::nullopt;
  return parsed.value_or(ClientType::Empty);
}
void User::setClientType(ClientType v) { defaults_.setString(key("clientType"), platform::rawValue(v)); }

bool User::trial() const { return defaults_.boolForKey(key("trial")); }
void User::setTrial(bool v) { defaults_.setBool(key("trial"), v); }

std::optional<std::vector<ActiveAddon>> User::activeAddons() const {
  return codableArray<ActiveAddon>(defaults_, key("activeAddons"));
}
void User::setActiveAddons(const std::optional<std::vector<ActiveAddon>>& v) {
  setCodableArray(defaults_, v, key("activeAddons"));
}

bool User::passwordManager() const { return defaults_.boolForKey(key("passwordManager")); }
void User::setPasswordManager(bool v) { defaults_.setBool(key("passwordManager"), v); }

std::optional<DedicatedIPDetail> User::dedicatedIPDetail() const {
  return decodeFromDefaults<DedicatedIPDetail>(defaults_, key("dedicatedIPDetail"));
}
void User::setDedicatedIPDetail(const std::optional<DedicatedIPDetail>& v) {
  encodeToDefaults(v, key("dedicatedIPDetail"), defaults_);
}

// There is no fallback here: unparsable text yields nullopt, the same result as an absent entry.
std::optional<LoginModel::Method> User::loginMethod() const {
  auto text = optionalString("loginMethod");
  return text ? platform::fromRaw<LoginModel::Method>(*text) : std::nullopt;
}
// Passing nullopt removes the key, while a value is stored as its raw text.
void User::setLoginMethod(const std::optional<LoginModel::Method>& v) {
  setOptionalString("loginMethod", v ? std::optional<std::string>(platform::rawValue(*v)) : std::nullopt);
}

bool User::authenticatedViaLogin() const { return defaults_.boolForKey(key("authenticatedViaLogin")); }
void User::setAuthenticatedViaLogin(bool v) { defaults_.setBool(key("authenticatedViaLogin"), v); }
bool User::readNotificationsFromFirestoreCache() const {
  return defaults_.boolForKey(key("readNotificationsFromFirestoreCache"));
}
void User::setReadNotificationsFromFirestoreCache(bool v) {
  defaults_.setBool(key("readNotificationsFromFirestoreCache"), v);
}
std::int64_t User::unreadNotificationCount() const { return defaults_.integerForKey(key("unreadNotificationCount")); }
void User::setUnreadNotificationCount(std::int64_t v) { defaults_.setInteger(key("unreadNotificationCount"), v); }
// Both migration flags read as true until they are written false, and clearSession writes them
// back to true.
bool User::isUserNotMigratedToFA() const { return boolDefaultingTrue("isUserNotMigratedToFA"); }
void User::setIsUserNotMigratedToFA(bool v) { defaults_.setBool(key("isUserNotMigratedToFA"), v); }
bool User::isUserNotMigratedToEmail() const { return boolDefaultingTrue("isUserNotMigratedToEmail"); }
void User::setIsUserNotMigratedToEmail(bool v) { defaults_.setBool(key("isUserNotMigratedToEmail"), v); }
std::optional<std::string> User::supportTicketNo() const { return optionalString("supportTicketNo"); }
void User::setSupportTicketNo(const std::optional<std::string>& v) { setOptionalString("supportTicketNo", v); }

// Items are prefixed with the application identifier rather than "UserPreferences.", so they are
// shared by every User in the same application.
std::string User::keychainItemName(const std::string& item) { return applicationBundleIdentifier() + "." + item; }

std::optional<std::string> User::vpnPassword() const { return keychain_.get(keychainItemName("vpnPassword")); }
void User::setVpnPassword(const std::string& password, platform::KeychainAccess access) {
  keychain_.set(password, keychainItemName("vpnPassword"), access);
}
std::optional<std::string> User::loginPassword() const { return keychain_.get(keychainItemName("loginPassword")); }
void User::setLoginPassword(const std::string& password, platform::KeychainAccess access) {
  keychain_.set(password, keychainItemName("loginPassword"), access);
}

platform::Url User::accountQueryItems(const std::string& linkURL, const std::string& pathComponent,
                                      std::optional<LoginModel::Method> method,
                                      const std::optional<std::string>& username,
                                      const std::optional<std::string>& uuid,
                                      const std::optional<std::vector<std::pair<std::string, std::string>>>& extraItems) {
  auto base = platform::Url::parse(linkURL);
  if (!base) return platform::Url{};  // the link table holds valid URLs only
  // Tracking parameters are added before the path is appended, and any query items they introduce
  // are kept at 345.
  platform::Url url = withTrackingParameters(*base);
  if (!pathComponent.empty()) url = url.appendingPathComponent(pathComponent);

  // New items are appended after the existing query items, in this order: sUsername, then uuid and
  // token, then extraItems.
  std::vector<platform::QueryItem> items = url.queryItems.value_or(std::vector<platform::QueryItem>{});
  // Appended whether or not username holds a value.
  items.push_back({"sUsername", username});

  bool byEmail = false;
  if (method) {
    byEmail = *method == LoginModel::Method::Email;
  } else {
    // The static method has no instance, so it reads the standard defaults and the
    // "UserPreferences" keychain rather than any store a caller built.
    User user;
    auto remembered = user.loginUsername();
    byEmail = user.rememberMe() && remembered && isValidEmail(*remembered);
  }
  if (byEmail) {
    // A missing uuid is sent as empty text, and the token then hashes the salt alone.
    std::string v = uuid.value_or("");
    items.push_back({"uuid", v});
    // The salt follows the uuid: for the uuid "u1", the text that is hashed is "u1zantic".
    items.push_back({"token", md5Hex(v + kTokenSalt)});
  }
  if (extraItems) appendQueryItems(items, *extraItems);
  url.queryItems = std::move(items);
  return url;
}

// Order matters here. rememberMe() is read before it is reset to true, and clientId() is read
// before it is zeroed; otherwise the login details would always be kept and the accounts key would
// become "0.vpnAccounts".
void User::clearSession() {
  defaults_.remove(key("vpnUsername"));
  keychain_.remove(keychainItemName("vpnPassword"));
  // An absent rememberMe reads as true through boolDefaultingTrue, so in that case the login
  // username and password are kept.
  if (!rememberMe()) {
    defaults_.remove(key("loginUsername"));
    keychain_.remove(keychainItemName("loginPassword"));
  }
  defaults_.setBool(key("rememberMe"), true);
  // This key is not under "UserPreferences.". For example, clientId 4821 removes
  // "4821.vpnAccounts".
  defaults_.remove(std::to_string(clientId()) + ".vpnAccounts");

  defaults_.remove(key("apiToken"));
  defaults_.setInteger(key("clientId"), 0);
  defaults_.remove(key("uuid"));
  defaults_.remove(key("email"));

  defaults_.setString(key("billingCycle"), "");
  defaults_.remove(key("billingPlan"));
  defaults_.setString(key("paymentGateway"), "");
  defaults_.setBool(key("recurringGateway"), false);
  defaults_.setInteger(key("autoRecurring"), 2);

  defaults_.remove(key("signUpDate"));
  defaults_.remove(key("expiryDate"));
  defaults_.setString(key("expiryReason"), "");
  defaults_.setString(key("gracePeriodExpiry"), "");
  defaults_.setInteger(key("graceDaysRemaining"), 0);
  defaults_.setBool(key("gracePeriod"), false);

  // The text "unknown" parses back as Status::Unknown, and the empty clientType text at 395 parses
  // back as Empty.
  defaults_.setString(key("status"), "unknown");
  defaults_.setString(key("clientType"), "");
  defaults_.remove(key("activeAddons"));

  // Written directly: the sign-in time and the verified-email mark stay.
  defaults_.setBool(key("loggedIn"), false);
  // The same notification as setLoggedIn, posted with false.
  platform::NotificationCenter::defaultCenter().post(kLoggedInChangedNotification, false);

  // No accessor in User reads this item; it is only removed here.
  keychain_.remove(keychainItemName("firestoreToken"));

  // Reset to true, not false.
  defaults_.setBool(key("readNotificationsFromFirestoreCache"), true);
  defaults_.remove(key("loginMethod"));
  defaults_.setInteger(key("unreadNotificationCount"), 0);
  defaults_.setBool(key("isUserNotMigratedToFA"), true);
  defaults_.setBool(key("isUserNotMigratedToEmail"), true);

  // Uses the same encodeToDefaults path as setDedicatedIPDetail(nullopt), rather than a direct
  // remove.
  encodeToDefaults(std::optional<DedicatedIPDetail>{}, key("dedicatedIPDetail"), defaults_);
}

}  // namespace kestrova
