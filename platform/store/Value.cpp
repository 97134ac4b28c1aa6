/*
 * Maps attribute types to and from their names and reads a Value's type from its variant
 * alternative. It also supplies the coercion and ordering used by predicates and fetches: coerce
 * brings a value to an attribute's type first, because compareValues orders only values of the
 * same type.
 */
#include "platform/store/Value.hpp"

#include <algorithm>
#include <cstdio>


namespace platform::store {

namespace {
constexpr std::pair<AttributeType, std::string_view> kTypeNames[] = {
    {AttributeType::String, "string"}, {AttributeType::Int64, "int64"},
    {AttributeType::Double, "double"}, {AttributeType::Bool, "bool"},
    {AttributeType::Date, "date"},     {AttributeType::Data, "data"},
};
}  // namespace

std::string_view attributeTypeName(AttributeType type) {
  for (auto& [t, name] : kTypeNames)
    if (t == type) return name;
  return "unknown";
}

std::optional<AttributeType> attributeTypeNamed(std::string_view name) {
  for (auto& [t, n] : kTypeNames)
    if (n == name) return t;
  return std::nullopt;
}

std::optional<AttributeType> Value::type() const {
  // These indexes follow the alternative order of the variant in the header; index 0 is the empty
  // state.
  switch (storage_.index()) {
    case 1: return AttributeType::String;
    case 2: return AttributeType::Int64;
    case 3: return AttributeType::Double;
    case 4: return AttributeType::Bool;
    case 5: return AttributeType::Date;
    case 6: return AttributeType::Data;
    default: return std::nullopt;
  }
}

std::string Value::description() const {
  // Strings and doubles are written as JSON text, so a string appears quoted with its inner quotes
  // escaped.
  if (auto* s = get<std::string>()) return Json(*s).dump();
  if (auto* i = get<std::int64_t>()) return std::to_string(*i);
  if (auto* d = get<double>()) return Json(*d).dump();
  if (auto* b = get<bool>()) return *b ? "true" : "false";
  if (auto* t = get<Date>()) return "date(" + Json(absoluteTime(*t)).dump() + ")";
  if (auto* bytes = get<Bytes>()) return "data(" + std::to_string(bytes->size()) + " bytes)";
  return "nil";
}

Date storedDate(Date date) {
  // floor rounds toward the past even before the epoch, matching the database's own conversion.
  return std::chrono::floor<std::chrono::microseconds>(date);
}

std::optional<Value> coerce(const Value& value, AttributeType type) {
  // Null fits every type. Only Int64 widens, and only to Double: Value(3) for a Double gives 3.0,
  // while Value(3.0) for an Int64 gives nothing.
  if (value.isNull()) return value;
  if (type == AttributeType::Double) {
    if (auto* i = value.get<std::int64_t>()) return Value(static_cast<double>(*i));
  }
  if (value.type() != type) return std::nullopt;
  if (auto* d = value.get<Date>()) return Value(storedDate(*d));
  return value;
}

std::partial_ordering compareValues(const Value& a, const Value& b) {
  // Null sorts first: null against 5 is false <=> true, that is less, and two nulls are equal.
  if (a.isNull() || b.isNull()) return b.isNull() <=> a.isNull();
  if (auto* x = a.get<std::string>(), *y = b.get<std::string>(); x && y) return x->compare(*y) <=> 0;
  if (auto* x = a.get<std::int64_t>(), *y = b.get<std::int64_t>(); x && y) return *x <=> *y;
  if (auto* x = a.get<double>(), *y = b.get<double>(); x && y) return *x <=> *y;
  if (auto* x = a.get<bool>(), *y = b.get<bool>(); x && y) return *x <=> *y;
  if (auto* x = a.get<Date>(), *y = b.get<Date>(); x && y) return *x <=> *y;
  if (auto* x = a.get<Bytes>(), *y = b.get<Bytes>(); x && y) {
    return std::lexicographical_compare_three_way(x->begin(), x->end(), y->begin(), y->end());
  }
  // Mixed types are unordered, for example 3 against 3.0.
  return std::partial_ordering::unordered;
}

}  // namespace platform::store
