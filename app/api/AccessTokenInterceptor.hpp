#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/api/Endpoint.hpp"
#include "app/api/TokenRecords.hpp"
#include "app/core/AppPreferences.hpp"
#include "platform/net/Session.hpp"

namespace kestrova {

// Adds the bearer token, the content type and the request token to requests
// for the API host, and refreshes the access token after an HTTP 401 from
// it. The failed request itself is never repeated.
class AccessTokenInterceptor final : public platform::net::Interceptor {
 public:
  static constexpr const char* kTokenSalt = "zantic";
  static constexpr const char* kRealm = "KestrovaVPN";
  static constexpr const char* kRefreshPath = "/refresh/token";

  AccessTokenInterceptor(AccessTokenScope scope, AppPreferences appPreference,
                         platform::net::Session& session = platform::net::Session::shared());

  void adapt(platform::net::Request& request) override;
  void retry(const platform::net::Request& request, const platform::net::DataResponse& failure,
             std::function<void(platform::net::RetryDecision)> decide) override;

  // Posts the refresh token; the completion (on the main loop) gets the
  // answer's body, or nothing when the answer failed or did not decode.
  void refreshAccessToken(std::function<void(std::optional<AuthToken>)> completion);

  // The user name the "Token" header is made from: the POST body's or the
  // query's "username", else the device id.
  static std::string tokenUsername(const platform::net::Request& request);
  // base64 → AES-256-GCM with the service's key → JSON token record.
  static std::optional<AuthObject> decryptTokenRecord(const std::string& code);

  AccessTokenScope scope() const { return scope_; }

 private:
  AccessTokenScope scope_;
  AppPreferences appPreference_;
  platform::net::Session& session_;
};

}  // namespace kestrova
