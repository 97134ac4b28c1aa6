#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/foundation/Json.hpp"

namespace platform {

// Enumerations with text raw values: one table gives rawValue, fromRaw and
// the JSON coding (an unknown text fails to decode instead of picking a case).
template <typename E>
struct RawEnumTable;  // specialise: static constexpr std::pair<E, const char*> entries[] = {...};

template <typename E>
std::string rawValue(E value) {
  for (auto& [e, text] : RawEnumTable<E>::entries)
    if (e == value) return text;
  return {};
}

template <typename E>
std::optional<E> fromRaw(const std::string& text) {
  for (auto& [e, t] : RawEnumTable<E>::entries)
    if (text == t) return e;
  return std::nullopt;
}

}  // namespace platform

// Declares the table and the JSON coding of a text enumeration. Use at
// global scope with the fully qualified type name.
#define KESTROVA_RAW_ENUM(Type, ...)                                            \
  template <>                                                                   \
  struct platform::RawEnumTable<Type> {                                         \
    static constexpr std::pair<Type, const char*> entries[] = {__VA_ARGS__};    \
  };                                                                            \
  template <>                                                                   \
  struct nlohmann::adl_serializer<Type> {                                       \
    static void to_json(::platform::Json& j, Type v) { j = ::platform::rawValue(v); } \
    static void from_json(const ::platform::Json& j, Type& v) {                 \
      auto parsed = ::platform::fromRaw<Type>(j.get<std::string>());            \
      if (!parsed) throw ::platform::Json::other_error::create(501, "unknown raw value", &j); \
      v = *parsed;                                                              \
    }                                                                           \
  };
