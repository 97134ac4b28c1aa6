/*
 * Implements attribute access on one record. Names resolve to slots in the entity's attribute
 * list, writes are coerced to the declared type, and reads check the declared type before
 * unwrapping. The first write to an unchanged object reports to the owning context, which enlists
 * the object for the next save.
 */
#include "platform/store/ManagedObject.hpp"

#include "platform/store/ManagedObjectContext.hpp"
#include "platform/store/StoreError.hpp"

namespace platform::store {

ManagedObject::ManagedObject(std::shared_ptr<const Model> model, const Entity& entity, ObjectID id,
                             std::vector<Value> values, std::weak_ptr<ManagedObjectContext> context, State state)
    : model_(std::move(model)),
      entity_(&entity),
      id_(std::move(id)),
      values_(std::move(values)),
      context_(std::move(context)),
      state_(state) {}

std::size_t ManagedObject::indexOf(std::string_view key) const {
  auto index = entity_->indexOf(key);
  if (!index) throw UsageError("entity " + entity_->name() + " has no attribute \"" + std::string(key) + "\"");
  return *index;
}

// The reference points into values_; a refreshing fetch replaces that whole vector.
const Value& ManagedObject::value(std::string_view key) const { return values_[indexOf(key)]; }

void ManagedObject::setValue(std::string_view key, Value value) {
  std::size_t index = indexOf(key);
  const Attribute& attribute = entity_->attributes()[index];
  // coerce accepts an int for a double attribute and yields nothing for an incompatible value.
  auto converted = coerce(value, attribute.type);
  if (!converted)
    throw UsageError("cannot set " + entity_->name() + "." + attribute.name + " (" +
                     std::string(attributeTypeName(attribute.type)) + ") to " + value.description());
  if (values_[index] == *converted) return;
  values_[index] = std::move(*converted);
  // Inserted and updated objects are already pending, so only an unchanged object notifies the
  // context; with the context gone the value changes but nothing tracks it.
  if (state_ == State::Unchanged) {
    if (auto context = context_.lock()) context->objectDidChange(*this);
  }
}

template <typename T>
std::optional<T> ManagedObject::typed(std::string_view key, AttributeType type) const {
  std::size_t index = indexOf(key);
  const Attribute& attribute = entity_->attributes()[index];
  // Reads require the exact declared type with no widening: doubleValue on an Int64 attribute
  // throws.
  if (attribute.type != type)
    throw UsageError(entity_->name() + "." + attribute.name + " is of type " +
                     std::string(attributeTypeName(attribute.type)) + ", not " + std::string(attributeTypeName(type)));
  // A slot holding no T, such as an unset attribute, yields nothing.
  if (const T* v = values_[index].get<T>()) return *v;
  return std::nullopt;
}

std::optional<std::string> ManagedObject::stringValue(std::string_view key) const {
  return typed<std::string>(key, AttributeType::String);
}
std::optional<std::int64_t> ManagedObject::int64Value(std::string_view key) const {
  return typed<std::int64_t>(key, AttributeType::Int64);
}
std::optional<double> ManagedObject::doubleValue(std::string_view key) const {
  return typed<double>(key, AttributeType::Double);
}
std::optional<bool> ManagedObject::boolValue(std::string_view key) const {
  return typed<bool>(key, AttributeType::Bool);
}
std::optional<Date> ManagedObject::dateValue(std::string_view key) const {
  return typed<Date>(key, AttributeType::Date);
}
std::optional<Bytes> ManagedObject::dataValue(std::string_view key) const {
  return typed<Bytes>(key, AttributeType::Data);
}

}  // namespace platform::store
