#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "platform/store/Model.hpp"
#include "platform/store/Predicate.hpp"
#include "platform/store/StoreError.hpp"

namespace platform::store {

class SQLiteDatabase;

struct StoreOptions {
  // Adds the columns of attributes new to the model to an existing file.
  // Without it, a file that lacks a column of the model is an error.
  bool migratePersistentStoresAutomatically = true;
};

// A stored row: primary key and attribute values in model order.
struct StoredRow {
  std::int64_t primaryKey = 0;
  std::vector<Value> values;
};

// The changes of one save, applied in one transaction.
struct ChangeSet {
  struct Insert {
    const Entity* entity;
    std::vector<Value> values;
  };
  struct Update {
    const Entity* entity;
    std::int64_t primaryKey;
    std::vector<Value> values;
  };
  struct Delete {
    const Entity* entity;
    std::int64_t primaryKey;
  };
  std::vector<Insert> inserts;
  std::vector<Update> updates;
  std::vector<Delete> deletes;
};

// Connects a model with its one SQLite file: one table per entity with a
// column per attribute, in write-ahead-log mode. Adding the store creates
// the tables and, with automatic migration, the columns of new attributes.
class PersistentStoreCoordinator {
 public:
  explicit PersistentStoreCoordinator(std::shared_ptr<const Model> model);
  ~PersistentStoreCoordinator();
  PersistentStoreCoordinator(const PersistentStoreCoordinator&) = delete;
  PersistentStoreCoordinator& operator=(const PersistentStoreCoordinator&) = delete;

  const std::shared_ptr<const Model>& managedObjectModel() const { return model_; }

  // Opens (or creates) the file and brings its tables to the model. On
  // failure the coordinator stays without a store and the file is left as
  // it was. A coordinator holds one store only.
  std::optional<StoreError> addSQLiteStore(const std::filesystem::path& file, StoreOptions options = {});
  bool hasStore() const { return db_ != nullptr; }
  const std::optional<std::filesystem::path>& storeURL() const { return url_; }

  // The rows of the entity that match the predicate (already resolved
  // against the entity), in primary-key order.
  Result<std::vector<StoredRow>> fetchRows(const Entity& entity, const std::optional<Predicate>& predicate);
  // Applies all changes or none; the primary keys of the inserted rows in
  // the order of `changes.inserts`.
  Result<std::vector<std::int64_t>> apply(const ChangeSet& changes);

 private:
  std::optional<StoreError> migrate(const Entity& entity, const StoreOptions& options);

  std::shared_ptr<const Model> model_;
  std::unique_ptr<SQLiteDatabase> db_;
  std::optional<std::filesystem::path> url_;
};

}  // namespace platform::store
