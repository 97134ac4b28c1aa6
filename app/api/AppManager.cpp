/*
 * A process-wide token holder that mirrors each token field into the standard user defaults.
 * storeTokens writes memory and defaults together. loadTokens rebuilds a record from the defaults
 * at launch and passes it back through storeTokens. clearTokens removes the persisted copy.
 */
#include "app/api/AppManager.hpp"

#include "platform/foundation/Log.hpp"

namespace kestrova {

AppManager& AppManager::shared() {
  static AppManager* instance = new AppManager();  // lives for the process
  return *instance;
}

void AppManager::storeTokens(const AuthObject& record, bool keep) {
  auto& defaults = platform::UserDefaults::standard();
  // Absent members become empty text or 0, so a partial record overwrites older values instead of
  // keeping them.
  iws_accessToken = record.accessToken.value_or("");
  defaults.setString(kAccessTokenKey, iws_accessToken);
  // The token itself is a secret: the console only learns that one was stored.
  platform::Log::line(iws_accessToken.empty() ? "Bearer (none)" : "Bearer (stored)");
  iws_expiry = record.accessTokenExpiry.value_or(0);
  defaults.setInteger(kAccessTokenExpiryKey, iws_expiry);
  iws_refreshToken = record.refreshToken.value_or("");
  defaults.setString(kRefreshTokenKey, iws_refreshToken);
  iws_refreshToken_expiry = record.refreshTokenExpiry.value_or(0);
  defaults.setInteger(kRefreshTokenExpiryKey, iws_refreshToken_expiry);
  iws_tokenType = record.tokenType.value_or("");
  defaults.setString(kTokenTypeKey, iws_tokenType);
  customer_id = record.customerId.value_or("");
  defaults.setString(kCustomerIdKey, customer_id);

  std::optional<platform::Date> createdAt;
  // With keep true, as from loadTokens, the saved creation time carries over; with keep false, as
  // after a refresh, it is restamped with the current clock. With keep true and no saved date, the
  // key is removed.
  if (keep) {
    createdAt = defaults.dateForKey(kCreatedAtKey);
  } else {
    createdAt = platform::Clock::current().now();
  }
  iws_createdAt = createdAt;
  if (createdAt) {
    defaults.setDate(kCreatedAtKey, *createdAt);
  } else {
    defaults.remove(kCreatedAtKey);
  }
}

void AppManager::loadTokens() {
  auto& defaults = platform::UserDefaults::standard();
  auto accessToken = defaults.object(kAccessTokenKey);
  auto accessExpiry = defaults.object(kAccessTokenExpiryKey);
  auto refreshToken = defaults.object(kRefreshTokenKey);
  auto refreshExpiry = defaults.object(kRefreshTokenExpiryKey);
  auto tokenType = defaults.object(kTokenTypeKey);
  auto customerId = defaults.object(kCustomerIdKey);
  // A customer id of any other JSON type is ignored rather than being allowed to make the decode
  // fail.
  if (customerId && !customerId->is_string()) customerId.reset();
  // When nothing is stored, nothing is decoded or written.
  if (!accessToken && !accessExpiry && !refreshToken && !refreshExpiry && !tokenType && !customerId) return;

  platform::Json json = platform::Json::object();
  if (accessToken) json["oem-at"] = *accessToken;
  if (accessExpiry) json["oem-ate"] = *accessExpiry;
  if (refreshToken) json["oem-rt"] = *refreshToken;
  if (refreshExpiry) json["oem-rte"] = *refreshExpiry;
  if (tokenType) json["oem-type"] = *tokenType;
  if (customerId) json["customer_id"] = *customerId;
  try {
    // A stored value of the wrong type makes the decode throw; the error is logged and the
    // in-memory tokens stay as they were.
    storeTokens(json.get<AuthObject>(), true);
  } catch (const platform::Json::exception& error) {
    platform::Log::line(std::string("Cannot restore the API tokens: ") + error.what());
  }
}

void AppManager::clearTokens() {
  iws_accessToken.clear();
  iws_refreshToken.clear();
  iws_expiry = 0;
  iws_refreshToken_expiry = 0;
  iws_createdAt.reset();
  auto& defaults = platform::UserDefaults::standard();
  for (const char* key : {kAccessTokenKey, kAccessTokenExpiryKey, kRefreshTokenKey,
                          kRefreshTokenExpiryKey, kTokenTypeKey, kCreatedAtKey}) {
    defaults.remove(key);
  }
}

}  // namespace kestrova
