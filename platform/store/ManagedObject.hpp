#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/Model.hpp"
#include "platform/store/Value.hpp"

namespace platform::store {

class ManagedObjectContext;

// Identifies an object: its entity and primary key. New objects carry a
// negative temporary key until their first save gives them the row's key.
struct ObjectID {
  std::string entityName;
  std::int64_t key = 0;

  bool isTemporary() const { return key < 0; }
  bool operator==(const ObjectID&) const = default;
};

// One record of an entity, owned by the context that made or fetched it.
// Attribute access by a name the entity lacks, or with a value of another
// type, throws UsageError: those are programming mistakes, not data errors.
class ManagedObject {
 public:
  const Entity& entity() const { return *entity_; }
  const std::string& entityName() const { return entity_->name(); }
  const ObjectID& objectID() const { return id_; }
  // The context, while it exists.
  std::shared_ptr<ManagedObjectContext> managedObjectContext() const { return context_.lock(); }

  bool isInserted() const { return state_ == State::Inserted; }
  bool isUpdated() const { return state_ == State::Updated; }
  bool isDeleted() const { return state_ == State::Deleted; }

  const Value& value(std::string_view key) const;
  // Null clears the attribute; an int may be given for a double. Setting the
  // value it already has is no change.
  void setValue(std::string_view key, Value value);

  // Nothing when the attribute is unset.
  std::optional<std::string> stringValue(std::string_view key) const;
  std::optional<std::int64_t> int64Value(std::string_view key) const;
  std::optional<double> doubleValue(std::string_view key) const;
  std::optional<bool> boolValue(std::string_view key) const;
  std::optional<Date> dateValue(std::string_view key) const;
  std::optional<Bytes> dataValue(std::string_view key) const;

  const std::vector<Value>& values() const { return values_; }

 private:
  friend class ManagedObjectContext;
  enum class State { Unchanged, Inserted, Updated, Deleted };

  ManagedObject(std::shared_ptr<const Model> model, const Entity& entity, ObjectID id, std::vector<Value> values,
                std::weak_ptr<ManagedObjectContext> context, State state);
  std::size_t indexOf(std::string_view key) const;
  template <typename T>
  std::optional<T> typed(std::string_view key, AttributeType type) const;

  std::shared_ptr<const Model> model_;  // keeps entity_ alive
  const Entity* entity_;
  ObjectID id_;
  std::vector<Value> values_;
  std::weak_ptr<ManagedObjectContext> context_;
  State state_;
};

using ManagedObjectPtr = std::shared_ptr<ManagedObject>;

}  // namespace platform::store
