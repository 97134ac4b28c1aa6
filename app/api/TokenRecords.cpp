/*
 * Converts the token records and the envelope header to and from JSON. Optional fields that are
 * absent or null read as none, and absent ones are not written, so a round trip keeps them absent.
 * A present field of the wrong type throws type_error 302, which fromJsonException maps to the
 * corrupt-data code.
 */
#include "app/api/TokenRecords.hpp"

namespace kestrova {

using platform::Json;
using platform::optionalField;
using platform::requireField;

namespace {

// Integers must be whole numbers; a text or a fraction fails the decoding.
void optionalInteger(const Json& j, const char* key, std::optional<std::int64_t>& out) {
  auto it = j.find(key);
  // Resetting on absence means a record decoded over an old one keeps no stale value.
  if (it == j.end() || it->is_null()) {
    out.reset();
    return;
  }
  // is_number_integer rejects 3.0 and "3" alike, so an expiry sent as a float or as text fails the
  // whole record.
  if (!it->is_number_integer()) throw Json::type_error::create(302, std::string("\"") + key + "\" is not an integer", &j);
  out = it->get<std::int64_t>();
}

void optionalText(const Json& j, const char* key, std::optional<std::string>& out) {
  auto it = j.find(key);
  // The type is checked here so that a wrong type fails with 302 before optionalField reads the
  // value.
  if (it != j.end() && !it->is_null() && !it->is_string()) {
    throw Json::type_error::create(302, std::string("\"") + key + "\" is not text", &j);
  }
  optionalField(j, key, out);
}

template <typename T>
void putIf(Json& j, const char* key, const std::optional<T>& value) {
  if (value) j[key] = *value;
}

}  // namespace

void to_json(Json& j, const AuthObject& v) {
  j = Json::object();
  putIf(j, "oem-at", v.accessToken);
  putIf(j, "oem-rt", v.refreshToken);
  putIf(j, "oem-type", v.tokenType);
  putIf(j, "oem-ate", v.accessTokenExpiry);
  putIf(j, "oem-rte", v.refreshTokenExpiry);
  putIf(j, "customer_id", v.customerId);
}

void from_json(const Json& j, AuthObject& v) {
  if (!j.is_object()) throw Json::type_error::create(302, "AuthObject is not an object", &j);
  optionalText(j, "oem-at", v.accessToken);
  optionalText(j, "oem-rt", v.refreshToken);
  optionalText(j, "oem-type", v.tokenType);
  optionalInteger(j, "oem-ate", v.accessTokenExpiry);
  optionalInteger(j, "oem-rte", v.refreshTokenExpiry);
  optionalText(j, "customer_id", v.customerId);
}

void to_json(Json& j, const ResponseMessage& v) {
  j = Json{{"response_code", v.code}, {"message", v.message}};
}

void from_json(const Json& j, ResponseMessage& v) {
  // at() throws out_of_range (id 403) for a missing key, which reads as the value-not-found code;
  // a present key of the wrong type gives 302, the corrupt code.
  if (!j.at("response_code").is_number_integer()) {
    throw Json::type_error::create(302, "\"response_code\" is not an integer", &j);
  }
  requireField(j, "response_code", v.code);
  if (!j.at("message").is_string()) throw Json::type_error::create(302, "\"message\" is not text", &j);
  requireField(j, "message", v.message);
}

void to_json(Json& j, const AuthToken& v) {
  j = Json::object();
  putIf(j, "code", v.code);
}

void from_json(const Json& j, AuthToken& v) {
  if (!j.is_object()) throw Json::type_error::create(302, "AuthToken is not an object", &j);
  optionalText(j, "code", v.code);
}

void to_json(Json& j, const TokenResponse& v) { j = Json{{"header", v.header}, {"body", v.body}}; }

void from_json(const Json& j, TokenResponse& v) {
  requireField(j, "header", v.header);
  // Both parts are required, unlike GenericReponseWithHeader, whose body may be absent or null.
  requireField(j, "body", v.body);
}

void to_json(Json& j, const GenericReponseWithHeader& v) {
  j = Json{{"header", v.header}};
  putIf(j, "body", v.body);
}

void from_json(const Json& j, GenericReponseWithHeader& v) {
  requireField(j, "header", v.header);
  optionalText(j, "body", v.body);
}

}  // namespace kestrova
