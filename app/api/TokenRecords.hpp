/*
 * Describes the token service's replies and the decrypted token record as plain structs, each
 * naming its JSON keys in codingKeys and paired with the to_json/from_json functions declared at
 * the end. TokenResponse and GenericReponseWithHeader share one header/body layout around a
 * ResponseMessage header. They differ only in the body: an AuthToken object holding an optional
 * code, or optional text.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Json.hpp"

namespace kestrova {

// The decrypted token record. Every member is optional; a present member of
// the wrong type fails the whole decoding; encoding writes only what is present.
struct AuthObject {
  std::optional<std::string> accessToken;
  std::optional<std::string> refreshToken;
  std::optional<std::string> tokenType;
  std::optional<std::int64_t> accessTokenExpiry;
  std::optional<std::int64_t> refreshTokenExpiry;
  std::optional<std::string> customerId;
  // Six JSON names for the six members, listed in the same order as the declarations.
  static std::vector<std::string> codingKeys() {
    return {"oem-at", "oem-rt", "oem-type", "oem-ate", "oem-rte", "customer_id"};
  }
};

struct ResponseMessage {
  // A header built with no values reads code 0 and an empty message.
  std::int64_t code = 0;
  std::string message;
  static std::vector<std::string> codingKeys() { return {"response_code", "message"}; }
};

struct AuthToken {
  std::optional<std::string> code;
  static std::vector<std::string> codingKeys() { return {"code"}; }
};

struct TokenResponse {
  ResponseMessage header;
  AuthToken body;
  static std::vector<std::string> codingKeys() { return {"header", "body"}; }
};

// Spelled as the service's clients know it.
struct GenericReponseWithHeader {
  ResponseMessage header;
  // Unlike TokenResponse, the body here is optional text rather than an object.
  std::optional<std::string> body;
  static std::vector<std::string> codingKeys() { return {"header", "body"}; }
};

void to_json(platform::Json& j, const AuthObject& v);
void from_json(const platform::Json& j, AuthObject& v);
void to_json(platform::Json& j, const ResponseMessage& v);
void from_json(const platform::Json& j, ResponseMessage& v);
void to_json(platform::Json& j, const AuthToken& v);
void from_json(const platform::Json& j, AuthToken& v);
void to_json(platform::Json& j, const TokenResponse& v);
void from_json(const platform::Json& j, TokenResponse& v);
void to_json(platform::Json& j, const GenericReponseWithHeader& v);
void from_json(const platform::Json& j, GenericReponseWithHeader& v);

}  // namespace kestrova
