#pragma once

#include <concepts>
#include <map>
#include <string>
#include <utility>
#include <variant>

#include "platform/foundation/Clock.hpp"
#include "platform/foundation/Json.hpp"

namespace platform::analytics {

// One property value the analytics service accepts: a JSON value (text,
// number, Boolean, null, array, dictionary) or a date. Dates are kept apart
// so that a property can be told to be a date rather than a number.
class Value {
 public:
  Value() = default;
  Value(Date date) : value_(date) {}  // NOLINT: implicit on purpose, like Json's
  template <typename T>
    requires(!std::same_as<std::remove_cvref_t<T>, Value> &&
             !std::same_as<std::remove_cvref_t<T>, Date> && std::constructible_from<Json, T>)
  Value(T&& json) : value_(Json(std::forward<T>(json))) {}  // NOLINT

  bool isDate() const { return std::holds_alternative<Date>(value_); }
  // Meaningful only for the matching kind.
  Date date() const { return isDate() ? std::get<Date>(value_) : Date{}; }
  const Json& json() const;

  // The value as sent: dates as ISO 8601 text in UTC with milliseconds.
  Json encoded() const;

  bool operator==(const Value& other) const = default;

 private:
  std::variant<Json, Date> value_ = Json();
};

using Properties = std::map<std::string, Value>;

// "2024-05-01T12:30:00.250Z"
std::string iso8601(Date date);
// Properties as one JSON object (dates encoded as above).
Json encodeProperties(const Properties& properties);

}  // namespace platform::analytics
