#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/store/FetchRequest.hpp"
#include "platform/store/ManagedObject.hpp"
#include "platform/store/PersistentStoreCoordinator.hpp"
#include "platform/store/StoreError.hpp"

namespace platform::store {

// A scratch pad over a coordinator: new, changed and deleted objects stay
// pending until save() writes them all in one transaction. Fetches see the
// pending state (new objects included, deleted ones left out). One object
// stands for one row: fetching a row twice gives the same object. Used from
// one thread (the main thread).
class ManagedObjectContext : public std::enable_shared_from_this<ManagedObjectContext> {
 public:
  static std::shared_ptr<ManagedObjectContext> make(std::shared_ptr<PersistentStoreCoordinator> coordinator);
  ManagedObjectContext(const ManagedObjectContext&) = delete;
  ManagedObjectContext& operator=(const ManagedObjectContext&) = delete;

  const std::shared_ptr<PersistentStoreCoordinator>& persistentStoreCoordinator() const { return coordinator_; }

  // A new object of the entity with the attributes' defaults; throws
  // UsageError for an entity the model lacks.
  ManagedObjectPtr insertNewObject(std::string_view entityName);
  // Marks the object for deletion at the next save (a new object is simply
  // dropped). Throws UsageError for an object of another context.
  void deleteObject(const ManagedObjectPtr& object);

  bool hasChanges() const { return !inserted_.empty() || !updated_.empty() || !deleted_.empty(); }
  const std::vector<ManagedObjectPtr>& insertedObjects() const { return inserted_; }
  const std::vector<ManagedObjectPtr>& updatedObjects() const { return updated_; }
  const std::vector<ManagedObjectPtr>& deletedObjects() const { return deleted_; }

  // Writes the pending changes all together. Without changes the store is
  // not touched. On failure nothing is written and the changes stay pending.
  std::optional<StoreError> save();

  Result<std::vector<ManagedObjectPtr>> fetch(const FetchRequest& request);

 private:
  friend class ManagedObject;
  struct Passkey {};

 public:
  ManagedObjectContext(Passkey, std::shared_ptr<PersistentStoreCoordinator> coordinator)
      : coordinator_(std::move(coordinator)) {}

 private:
  using RowKey = std::pair<std::string, std::int64_t>;

  void objectDidChange(ManagedObject& object);
  std::optional<StoreError> validate() const;
  void pruneRegistry();

  std::shared_ptr<PersistentStoreCoordinator> coordinator_;
  std::vector<ManagedObjectPtr> inserted_, updated_, deleted_;
  // Stored objects handed out, so a row maps to one object.
  std::map<RowKey, std::weak_ptr<ManagedObject>> registered_;
  std::int64_t nextTemporaryKey_ = -1;
};

}  // namespace platform::store
