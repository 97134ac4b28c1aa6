/*
 * Tracks a unit of work over the store. Objects made here get negative temporary keys, fetched
 * ones are registered weakly by entity and key, and edits and deletes move objects into pending
 * lists. save validates, sends the lists to the coordinator as one change set and, only on
 * success, assigns row keys and clears them. fetch merges stored rows with pending objects so
 * unsaved edits show up in results.
 */
#include "platform/store/ManagedObjectContext.hpp"

#include <algorithm>

namespace platform::store {

namespace {

void removeFrom(std::vector<ManagedObjectPtr>& list, const ManagedObject* object) {
  list.erase(std::remove_if(list.begin(), list.end(), [&](auto& p) { return p.get() == object; }), list.end());
}

// Stored rows first in key order, then new objects in the order they were made.
bool storedOrder(const ManagedObjectPtr& a, const ManagedObjectPtr& b) {
  auto ka = a->objectID().key, kb = b->objectID().key;
  // Positive (stored) keys sort first; temporary keys count down, so among new objects the larger
  // key is older: 7, 3, -2, -1 order as 3, 7, -1, -2.
  if ((ka < 0) != (kb < 0)) return ka > 0;
  return ka < 0 ? ka > kb : ka < kb;
}

}  // namespace

std::shared_ptr<ManagedObjectContext> ManagedObjectContext::make(std::shared_ptr<PersistentStoreCoordinator> coordinator) {
  return std::make_shared<ManagedObjectContext>(Passkey{}, std::move(coordinator));
}

ManagedObjectPtr ManagedObjectContext::insertNewObject(std::string_view entityName) {
  const auto& model = coordinator_->managedObjectModel();
  const Entity* entity = model->entity(entityName);
  if (!entity) throw UsageError("the model has no entity \"" + std::string(entityName) + "\"");
  std::vector<Value> values;
  for (auto& a : entity->attributes()) values.push_back(coerce(a.defaultValue, a.type).value_or(Value()));
  // Each new object takes a key one lower than the last, which storedOrder uses to keep creation
  // order.
  ObjectID id{entity->name(), nextTemporaryKey_--};
  ManagedObjectPtr object(
      new ManagedObject(model, *entity, std::move(id), std::move(values), weak_from_this(), ManagedObject::State::Inserted));
  // New objects are held strongly here but enter the registry only when save gives them a row key.
  inserted_.push_back(object);
  return object;
}

void ManagedObjectContext::deleteObject(const ManagedObjectPtr& object) {
  // Also rejects objects deleted by an earlier save, since save clears their context.
  if (!object || object->context_.lock().get() != this)
    throw UsageError("the object does not belong to this context");
  switch (object->state_) {
    case ManagedObject::State::Deleted:
      return;
    // A never-saved object just leaves the insert list and never reaches the store.
    case ManagedObject::State::Inserted:
      removeFrom(inserted_, object.get());
      break;
    case ManagedObject::State::Updated:
      removeFrom(updated_, object.get());
      deleted_.push_back(object);
      break;
    case ManagedObject::State::Unchanged:
      deleted_.push_back(object);
      break;
  }
  object->state_ = ManagedObject::State::Deleted;
}

void ManagedObjectContext::objectDidChange(ManagedObject& object) {
  auto it = registered_.find({object.entityName(), object.objectID().key});
  // Only registered objects, those fetched or already saved, can become Updated.
  if (it == registered_.end()) return;
  if (auto strong = it->second.lock()) {
    strong->state_ = ManagedObject::State::Updated;
    updated_.push_back(std::move(strong));
  }
}

std::optional<StoreError> ManagedObjectContext::validate() const {
  for (auto* list : {&inserted_, &updated_}) {
    for (auto& object : *list) {
      const auto& attributes = object->entity().attributes();
      for (std::size_t i = 0; i < attributes.size(); ++i) {
        // Deleted objects are not checked; the first required attribute left null fails the whole
        // save.
        if (!attributes[i].optional && object->values_[i].isNull())
          return StoreError::make(StoreErrorCode::Validation,
                                  object->entityName() + "." + attributes[i].name + " is required but has no value");
      }
    }
  }
  return std::nullopt;
}

std::optional<StoreError> ManagedObjectContext::save() {
  if (!hasChanges()) return std::nullopt;
  if (auto error = validate()) return error;

  ChangeSet changes;
  for (auto& o : deleted_) changes.deletes.push_back({&o->entity(), o->objectID().key});
  for (auto& o : updated_) changes.updates.push_back({&o->entity(), o->objectID().key, o->values_});
  for (auto& o : inserted_) changes.inserts.push_back({&o->entity(), o->values_});
  // The returned keys line up with inserted_ by position.
  auto keys = coordinator_->apply(changes);
  // On failure nothing in the context has changed: pending lists and temporary keys remain, so
  // save can be retried.
  if (!keys) return keys.error();

  for (std::size_t i = 0; i < inserted_.size(); ++i) {
    auto& object = inserted_[i];
    object->id_.key = (*keys)[i];
    object->state_ = ManagedObject::State::Unchanged;
    // Registering lets later fetches return this same object for its row rather than a second one.
    registered_[{object->entityName(), object->id_.key}] = object;
  }
  for (auto& object : updated_) object->state_ = ManagedObject::State::Unchanged;
  for (auto& object : deleted_) {
    registered_.erase({object->entityName(), object->id_.key});
    // A deleted object loses its context, so deleting it again throws.
    object->context_.reset();
  }
  inserted_.clear();
  updated_.clear();
  deleted_.clear();
  return std::nullopt;
}

void ManagedObjectContext::pruneRegistry() {
  std::erase_if(registered_, [](auto& entry) { return entry.second.expired(); });
}

Result<std::vector<ManagedObjectPtr>> ManagedObjectContext::fetch(const FetchRequest& request) {
  const auto& model = coordinator_->managedObjectModel();
  const Entity* entity = model->entity(request.entityName);
  if (!entity)
    return StoreError::make(StoreErrorCode::InvalidRequest, "the model has no entity \"" + request.entityName + "\"");
  std::optional<Predicate> predicate;
  if (request.predicate) {
    auto resolved = request.predicate->resolved(*entity);
    if (!resolved) return resolved.error();
    predicate = std::move(*resolved);
  }
  std::vector<std::size_t> sortIndexes;
  for (auto& sort : request.sortDescriptors) {
    auto index = entity->indexOf(sort.key);
    if (!index)
      return StoreError::make(StoreErrorCode::InvalidRequest,
                              "cannot sort " + entity->name() + " by unknown attribute \"" + sort.key + "\"");
    sortIndexes.push_back(*index);
  }

  auto rows = coordinator_->fetchRows(*entity, predicate);
  if (!rows) return rows.error();

  // Dropping expired entries first means every registry hit below locks to a live object.
  pruneRegistry();
  std::vector<ManagedObjectPtr> results;
  for (auto& row : *rows) {
    RowKey key{entity->name(), row.primaryKey};
    auto it = registered_.find(key);
    if (it != registered_.end()) {
      auto object = it->second.lock();
      // Pending changes win over the stored row: changed objects are matched
      // in memory below, deleted ones are left out.
      if (object->state_ != ManagedObject::State::Unchanged) continue;
      // An unchanged registered object is refreshed with the row's current values and returned as
      // the same object.
      object->values_ = std::move(row.values);
      results.push_back(std::move(object));
      continue;
    }
    ManagedObjectPtr object(new ManagedObject(model, *entity, ObjectID{entity->name(), row.primaryKey},
                                              std::move(row.values), weak_from_this(),
                                              ManagedObject::State::Unchanged));
    registered_[key] = object;
    results.push_back(std::move(object));
  }
  for (auto* pending : {&updated_, &inserted_}) {
    for (auto& object : *pending) {
      // Pending objects are matched against the predicate in memory, so new objects and unsaved
      // edits appear in results.
      if (&object->entity() != entity) continue;
      if (!predicate || predicate->matches(*entity, object->values_)) results.push_back(object);
    }
  }

  // Stored order first, then a stable sort, makes stored order the tie-break for equal sort keys.
  std::sort(results.begin(), results.end(), storedOrder);
  if (!sortIndexes.empty()) {
    std::stable_sort(results.begin(), results.end(), [&](const ManagedObjectPtr& a, const ManagedObjectPtr& b) {
      for (std::size_t i = 0; i < sortIndexes.size(); ++i) {
        auto order = compareValues(a->values_[sortIndexes[i]], b->values_[sortIndexes[i]]);
        // Equal or incomparable values defer to the next descriptor; if all tie, the earlier order
        // stands.
        if (order == 0 || order == std::partial_ordering::unordered) continue;
        return request.sortDescriptors[i].ascending ? order < 0 : order > 0;
      }
      return false;
    });
  }
  // The limit applies after merging and sorting, so pending objects count toward it.
  if (request.fetchLimit && results.size() > *request.fetchLimit) results.resize(*request.fetchLimit);
  return results;
}

}  // namespace platform::store
