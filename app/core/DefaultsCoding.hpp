#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Json.hpp"
#include "platform/foundation/UserDefaults.hpp"

namespace kestrova {

// One JSON value stored as data under one key. Absent or undecodable reads
// as nothing; the stored data stays in place.
template <typename T>
std::optional<T> decodeFromDefaults(const platform::UserDefaults& defaults, const std::string& key) {
  auto data = defaults.dataForKey(key);
  if (!data) return std::nullopt;
  return platform::decodeJson<T>(*data);
}

// Writes the value's JSON as data; when encoding fails the key is removed.
// An absent optional is written too (as JSON null, which reads back as nothing).
template <typename T>
void encodeToDefaults(const T& value, const std::string& key, platform::UserDefaults& defaults) {
  if (auto data = platform::encodeJson(value))
    defaults.setData(key, *data);
  else
    defaults.remove(key);
}

// A list stored as an array of JSON data, one element per item; data
// elements that fail to decode are skipped. Nothing when the key is absent
// or does not hold an array of data (one element of another kind is enough).
template <typename T>
std::optional<std::vector<T>> codableArray(const platform::UserDefaults& defaults, const std::string& key) {
  auto array = defaults.arrayForKey(key);
  if (!array) return std::nullopt;
  std::vector<T> out;
  for (auto& element : *array) {
    auto data = platform::UserDefaults::dataFrom(element);
    if (!data) return std::nullopt;
    if (auto item = platform::decodeJson<T>(*data)) out.push_back(std::move(*item));
  }
  return out;
}

// Writes the list as an array of JSON data; items that fail to encode are
// skipped; no list removes the key.
template <typename T>
void setCodableArray(platform::UserDefaults& defaults, const std::optional<std::vector<T>>& items,
                     const std::string& key) {
  if (!items) {
    defaults.remove(key);
    return;
  }
  platform::Json array = platform::Json::array();
  for (auto& item : *items)
    if (auto data = platform::encodeJson(item)) array.push_back(platform::UserDefaults::dataValue(*data));
  defaults.set(key, std::move(array));
}

}  // namespace kestrova
