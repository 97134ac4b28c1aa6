#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/api/TokenRecords.hpp"
#include "platform/foundation/Clock.hpp"
#include "platform/foundation/UserDefaults.hpp"

namespace kestrova {

// The process-wide holder of the account's API tokens and a few in-memory
// interface flags. The tokens are also kept in the standard user defaults.
class AppManager {
 public:
  static AppManager& shared();

  std::string iws_accessToken;
  std::int64_t iws_expiry = 0;
  std::string iws_refreshToken;
  std::int64_t iws_refreshToken_expiry = 0;
  std::string iws_scope;
  std::string iws_tokenType;
  std::optional<platform::Date> iws_createdAt;
  std::optional<platform::Date> iws_refreshToken_createdAt;
  std::string customer_id;
  bool dismissLeftMenu = false;
  bool isUpdateControllerAlreadyShown = true;
  bool isLogoutOnConnectedState = false;
  bool isAlphabaticalSortingEnabled = false;
  bool isPopularitySortingEnabled = false;
  bool isPingSortingEnabled = false;
  bool isP2PEnabled = false;
  bool lastVPNStateConnected = false;
  bool isCOCRejected = false;

  // Copies the record into this instance and the user defaults; an absent
  // member clears the stored value. `keep` keeps the stored creation time.
  void storeTokens(const AuthObject& record, bool keep);
  // Restores the tokens from the user defaults (once per launch).
  void loadTokens();
  // Logout: forgets the tokens in memory and removes the persisted copy, so
  // the next launch does not restore them.
  void clearTokens();

  // The user-defaults keys of the persisted copy.
  static constexpr const char* kAccessTokenKey = "oem-at";
  static constexpr const char* kAccessTokenExpiryKey = "oem-ate";
  static constexpr const char* kRefreshTokenKey = "oem-rt";
  static constexpr const char* kRefreshTokenExpiryKey = "oem-rte";
  static constexpr const char* kTokenTypeKey = "oem_type";
  static constexpr const char* kCustomerIdKey = "customer_id";
  static constexpr const char* kCreatedAtKey = "access_token_created_at";

  // A fresh instance (tests); the shared one is unaffected.
  AppManager() = default;
};

}  // namespace kestrova
