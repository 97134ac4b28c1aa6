#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/foundation/Clock.hpp"
#include "platform/foundation/Json.hpp"

namespace platform::store {

enum class AttributeType { String, Int64, Double, Bool, Date, Data };

// "string", "int64", "double", "bool", "date", "data".
std::string_view attributeTypeName(AttributeType type);
std::optional<AttributeType> attributeTypeNamed(std::string_view name);

// One attribute value: null or one of the six attribute types.
class Value {
 public:
  Value() = default;
  Value(std::nullptr_t) {}
  Value(const char* text) : storage_(std::string(text)) {}
  Value(std::string text) : storage_(std::move(text)) {}
  Value(int number) : storage_(static_cast<std::int64_t>(number)) {}
  Value(std::int64_t number) : storage_(number) {}
  Value(double number) : storage_(number) {}
  Value(bool flag) : storage_(flag) {}
  Value(Date date) : storage_(date) {}
  Value(Bytes data) : storage_(std::move(data)) {}

  bool isNull() const { return storage_.index() == 0; }
  // Nothing for null.
  std::optional<AttributeType> type() const;

  // The held value when it has this type, else nullptr.
  template <typename T>
  const T* get() const {
    return std::get_if<T>(&storage_);
  }

  bool operator==(const Value& other) const = default;

  // A readable form for messages and predicate descriptions.
  std::string description() const;

 private:
  std::variant<std::monostate, std::string, std::int64_t, double, bool, Date, Bytes> storage_;
};

// The store keeps dates to the microsecond; values are cut to that on the way
// in so that what a context holds equals what a later fetch reads.
Date storedDate(Date date);

// Converts `value` to an attribute of `type`: null stays null, an integer
// widens to a double, a date is cut to stored precision. Nothing when the
// types do not fit.
std::optional<Value> coerce(const Value& value, AttributeType type);

// Orders two values of one type; null sorts before everything and equals
// null. Text compares bytewise, as the database does.
std::partial_ordering compareValues(const Value& a, const Value& b);

}  // namespace platform::store
