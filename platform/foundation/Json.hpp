#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <type_traits>
#include <utility>
#include <string>
#include <vector>

// Optional values code as JSON null when absent. (Not for optional JSON
// values themselves, which would make conversions ambiguous.)
template <typename T>
  requires(!std::is_same_v<T, nlohmann::json>)
struct nlohmann::adl_serializer<std::optional<T>> {
  static void to_json(nlohmann::json& j, const std::optional<T>& v) {
    if (v)
      j = *v;
    else
      j = nullptr;
  }
  static void from_json(const nlohmann::json& j, std::optional<T>& v) {
    if (j.is_null())
      v.reset();
    else
      v = j.get<T>();
  }
};

namespace platform {

using Json = nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

// Records encode and decode by their field names through nlohmann's
// to_json/from_json. Decoding never throws: bad input gives nothing.
template <typename T>
std::optional<T> decodeJson(const Json& json) {
  try {
    return json.get<T>();
  } catch (const Json::exception&) {
    return std::nullopt;
  }
}

template <typename T>
std::optional<T> decodeJson(const Bytes& data) {
  Json json = Json::parse(data.begin(), data.end(), nullptr, false);
  if (json.is_discarded()) return std::nullopt;
  return decodeJson<T>(json);
}

template <typename T>
std::optional<Bytes> encodeJson(const T& value) {
  try {
    std::string text = Json(value).dump();
    return Bytes(text.begin(), text.end());
  } catch (const Json::exception&) {
    return std::nullopt;
  }
}

// Throws unless the value can be read as T. For an integer type only a JSON
// number without a fraction that fits it passes: the library alone would
// also turn true into 1 and cut 1.5 down to 1, and a record holding such a
// value is malformed.
template <typename T>
void checkFieldType(const Json& json) {
  if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
    bool fits = false;
    if (json.is_number_unsigned()) {
      fits = json.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<T>::max());
    } else if (json.is_number_integer()) {
      auto v = json.get<std::int64_t>();
      fits = std::cmp_greater_equal(v, std::numeric_limits<T>::min()) &&
             std::cmp_less_equal(v, std::numeric_limits<T>::max());
    } else if (json.is_number_float()) {
      double v = json.get<double>();
      // 2^63 is the first double past the signed 64-bit range.
      fits = std::trunc(v) == v && v >= static_cast<double>(std::numeric_limits<T>::min()) &&
             v < static_cast<double>(std::numeric_limits<T>::max()) + 1.0;
    }
    if (!fits) throw Json::type_error::create(302, "type must be a whole number in range", &json);
  }
}

// Reads a required field; throws the library's own error when absent or of
// the wrong type, so decodeJson reports the record as undecodable.
template <typename T>
void requireField(const Json& json, const char* name, T& out) {
  const Json& value = json.at(name);
  checkFieldType<T>(value);
  value.get_to(out);
}

// Reads an optional field: absent or null leaves nothing.
template <typename T>
void optionalField(const Json& json, const char* name, std::optional<T>& out) {
  auto it = json.find(name);
  if (it == json.end() || it->is_null()) {
    out.reset();
    return;
  }
  checkFieldType<T>(*it);
  out = it->template get<T>();
}

}  // namespace platform
