/*
 * Helpers shared by the store tests: building models from JSON, a model with one attribute of each
 * type, opening a context on a file, and a separate raw SQLite connection for changing or
 * inspecting the file behind the store's back. Failures inside these helpers are recorded as
 * non-fatal expectations, so the calling test keeps running.
 */
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/store/ManagedObjectContext.hpp"
#include "platform/store/Model.hpp"
#include "platform/store/PersistentStoreCoordinator.hpp"

namespace storetest {

using namespace platform::store;

// Records the model error's description as a test failure when the JSON is rejected.
inline std::shared_ptr<const Model> makeModel(const platform::Json& json) {
  auto model = Model::fromJson(json);
  EXPECT_TRUE(model.ok()) << (model.ok() ? "" : model.error().description());
  return std::make_shared<const Model>(std::move(*model));
}

// One entity with an attribute of every type; `count` is required.
inline std::shared_ptr<const Model> itemModel() {
  // count defaults to 0, so a new Item reads 0 until it is set.
  return makeModel(platform::Json::parse(R"({"entities": [{"name": "Item", "attributes": [
      {"name": "name", "type": "string"},
      {"name": "count", "type": "int64", "optional": false, "default": 0},
      {"name": "ratio", "type": "double"},
      {"name": "flag", "type": "bool"},
      {"name": "when", "type": "date"},
      {"name": "blob", "type": "data"}]}]})"));
}

inline std::shared_ptr<ManagedObjectContext> openContext(const std::filesystem::path& file,
                                                         std::shared_ptr<const Model> model = itemModel()) {
  // Each call builds its own coordinator, so two contexts on the same file share no objects, much
  // like a relaunch.
  auto coordinator = std::make_shared<PersistentStoreCoordinator>(std::move(model));
  auto error = coordinator->addSQLiteStore(file);
  // The streamed description is evaluated only when the expectation fails, that is, only when an
  // error exists.
  EXPECT_FALSE(error) << error->description();
  return ManagedObjectContext::make(coordinator);
}

// A second connection to the file, as another process would have.
class RawDatabase {
 public:
  explicit RawDatabase(const std::filesystem::path& file) { sqlite3_open(file.c_str(), &db_); }
  ~RawDatabase() { sqlite3_close(db_); }
  void exec(const std::string& sql) {
    char* message = nullptr;
    // ASSERT in a void member returns only from exec, not from the calling test; the failure is
    // still recorded.
    ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
  }
  long long scalar(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr);
    // Reads the first column of the first row; -1 means no row, so an empty result differs from a
    // stored 0.
    long long value = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
    sqlite3_finalize(stmt);
    return value;
  }

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace storetest
