#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/store/StoreError.hpp"
#include "platform/store/Value.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace platform::store {

// One SQLite connection with a cache of prepared statements. Values are
// always bound, never pasted into SQL text. Used by the coordinator only.
class SQLiteDatabase {
 public:
  // A prepared statement borrowed from the cache; reset when it goes away.
  class Statement {
   public:
    Statement(SQLiteDatabase& db, sqlite3_stmt* stmt) : db_(&db), stmt_(stmt) {}
    Statement(Statement&& other) noexcept : db_(other.db_), stmt_(other.stmt_) { other.stmt_ = nullptr; }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    // Binds the values to the parameters 1…n, each as the attribute type.
    bool bind(const std::vector<Value>& values, const std::vector<AttributeType>& types);
    // True while a row is ready; `error` is set when the step failed.
    bool step(std::optional<std::string>& error);
    bool isNull(int column) const;
    std::int64_t int64(int column) const;
    Value value(int column, AttributeType type) const;
    std::string text(int column) const;

   private:
    SQLiteDatabase* db_;
    sqlite3_stmt* stmt_;
  };

  // Opens or creates the file; the error names SQLite's reason.
  static Result<std::unique_ptr<SQLiteDatabase>> open(const std::filesystem::path& file);
  ~SQLiteDatabase();
  SQLiteDatabase(const SQLiteDatabase&) = delete;
  SQLiteDatabase& operator=(const SQLiteDatabase&) = delete;

  // Runs SQL without parameters; the error text on failure.
  std::optional<std::string> execute(const std::string& sql);
  // Runs SQL with bound parameters to its end.
  std::optional<std::string> run(const std::string& sql, const std::vector<Value>& values,
                                 const std::vector<AttributeType>& types);
  Result<Statement> prepare(const std::string& sql);

  std::int64_t lastInsertRowid() const;
  int changes() const;
  bool inTransaction() const;
  std::string lastError() const;

 private:
  explicit SQLiteDatabase(sqlite3* db) : db_(db) {}
  sqlite3* db_;
  std::map<std::string, sqlite3_stmt*> statements_;
};

}  // namespace platform::store
