#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <type_traits>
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

// Reads a required field; throws the library's own error when absent or of
// the wrong type, so decodeJson reports the record as undecodable.
template <typename T>
void requireField(const Json& json, const char* name, T& out) {
  json.at(name).get_to(out);
}

// Reads an optional field: absent or null leaves nothing.
template <typename T>
void optionalField(const Json& json, const char* name, std::optional<T>& out) {
  auto it = json.find(name);
  if (it == json.end() || it->is_null()) {
    out.reset();
    return;
  }
  out = it->template get<T>();
}

}  // namespace platform
