/*
 * Request adaptation and 401 handling for calls to the API host. adapt adds the stored bearer
 * token and a "Token" header derived from the request's user name to each outgoing API request.
 * retry reacts to a 401 by posting the refresh token through the session, decrypting the returned
 * code into a token record, and storing it in AppManager and the preferences. The retry decision
 * is always not to repeat, so only later requests see the new token.
 */
#include "app/api/AccessTokenInterceptor.hpp"

#include "app/api/AppManager.hpp"
#include "app/core/CryptoHelpers.hpp"
#include "app/core/ServiceKeys.hpp"
#include "platform/crypto/Crypto.hpp"
#include "platform/foundation/Base64.hpp"
#include "platform/foundation/Log.hpp"

namespace kestrova {

using platform::Json;
using platform::net::DataResponse;
using platform::net::Request;
using platform::net::RetryDecision;
using platform::Url;

namespace {

bool isApiHost(const std::optional<Url>& url) {
  // Host and port must both match the API host; a URL with no host, or one that does not parse, is
  // never decorated.
  return url && !url->host.empty() && url->hostWithPort() == apiHost();
}

}  // namespace

AccessTokenInterceptor::AccessTokenInterceptor(AccessTokenScope scope, AppPreferences appPreference,
                                               platform::net::Session& session)
    : scope_(scope), appPreference_(std::move(appPreference)), session_(session) {}

std::string AccessTokenInterceptor::tokenUsername(const Request& request) {
  if (request.method == platform::net::Method::Post) {
    // The body is parsed without exceptions: a body that is not JSON comes back as a discarded
    // value, fails is_object, and the device id is used instead.
    Json body = Json::parse(request.body.begin(), request.body.end(), nullptr, false);
    if (body.is_object()) {
      auto it = body.find("username");
      if (it != body.end() && it->is_string() && !it->get<std::string>().empty()) return it->get<std::string>();
    }
  } else if (auto url = Url::parse(request.url); url && url->queryItems) {
    for (const auto& [name, value] : *url->queryItems) {
      if (name == "username") {
        if (value && !value->empty()) return *value;
        // Only the first "username" query item counts; an empty one falls through to the device id
        // rather than to a later item.
        break;
      }
    }
  }
  return deviceId();
}

void AccessTokenInterceptor::adapt(Request& request) {
  if (!isApiHost(Url::parse(request.url))) return;
  std::string token = md5Hex(std::string(kTokenSalt) + tokenUsername(request));
  // These paths are matched as substrings anywhere in the URL, so these calls go out without any
  // of the three headers.
  for (const char* excluded : {"auth/token", "app/latest/version", "restore/purchase"}) {
    if (request.url.find(excluded) != std::string::npos) return;
  }
  request.headers["Authorization"] = "Bearer " + AppManager::shared().iws_accessToken;
  request.headers["Content-Type"] = "application/json";
  request.headers["Token"] = token;
}

void AccessTokenInterceptor::retry(const Request& request, const DataResponse& failure,
                                   std::function<void(RetryDecision)> decide) {
  if (!isApiHost(Url::parse(request.url)) || !failure.response || failure.response->statusCode != 401) {
    decide(RetryDecision::DoNotRetry);
    return;
  }
  // Copies of the scope and preferences go into the callback, so it does not read this interceptor
  // after retry returns.
  AccessTokenScope scope = scope_;
  AppPreferences preferences = appPreference_;
  refreshAccessToken([scope, preferences, decide](std::optional<AuthToken> answer) mutable {
    if (!answer || !answer->code || answer->code->empty()) {
      decide(RetryDecision::DoNotRetry);
      return;
    }
    auto record = decryptTokenRecord(*answer->code);
    if (!record || !record->accessToken || record->accessToken->empty()) {
      decide(RetryDecision::DoNotRetry);
      return;
    }
    // The new access token is saved under the scope's raw value. storeTokens with keep false
    // stamps the creation time as now.
    preferences.setApiKeychainValue(*record->accessToken, std::string(rawValue(scope)));
    AppManager::shared().storeTokens(*record, false);
    // A refreshed token still does not repeat the failed call; each branch of this callback calls
    // decide once.
    decide(RetryDecision::DoNotRetry);
  });
}

void AccessTokenInterceptor::refreshAccessToken(std::function<void(std::optional<AuthToken>)> completion) {
  Url url = Url::make("https", apiHost(), kRefreshPath);
  Json body{{"refresh_token", AppManager::shared().iws_refreshToken}, {"realm", kRealm}};
  Request request = Request::postJson(url, body);
  session_.request(
      request,
      [completion](DataResponse response) {
        if (response.error) {
          completion(std::nullopt);
          return;
        }
        if (response.data.empty()) {
          platform::Log::line("refresh token response error");
          completion(std::nullopt);
          return;
        }
        auto decoded = platform::decodeJson<TokenResponse>(response.data);
        if (!decoded) {
          platform::Log::line("error in decoding refresh token: the answer is not a token response");
          completion(std::nullopt);
          return;
        }
        // The code is the enciphered token record: only its presence is logged.
        platform::Log::line(std::string("refresh token response: AuthToken(code: ") +
                            (decoded->body.code ? "present" : "none") + ")");
        completion(decoded->body);
      },
      nullptr, platform::net::Validation::none());
}

std::optional<AuthObject> AccessTokenInterceptor::decryptTokenRecord(const std::string& code) {
  auto cipher = platform::base64Decode(code);
  if (!cipher) return std::nullopt;
  auto plain = platform::crypto::aesGcmDecrypt(tokenKey(), tokenIv(), *cipher);
  if (!plain) return std::nullopt;
  // A decoding failure is logged, and the empty result is returned as is; base64 and decryption
  // failures return none without a log line.
  auto record = platform::decodeJson<AuthObject>(*plain.value);
  if (!record) platform::Log::line("The token record does not decode in decrypting refresh token");
  return record;
}

}  // namespace kestrova
