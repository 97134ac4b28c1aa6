/*
 * Wraps one SQLite connection. open configures the handle, and prepare compiles each distinct SQL
 * text once, keeping it in statements_ until the database is destroyed. Statement borrows a cached
 * handle to bind parameters, step through rows and read columns as attribute values. run chains
 * prepare, bind and step, while execute sends parameterless SQL directly. Dates cross the boundary
 * as floating seconds through the two helpers below, so a date written by bind reads back equal
 * through value.
 */
#include "platform/store/SQLiteDatabase.hpp"

#include <cmath>
#include <sqlite3.h>

namespace platform::store {

namespace {
// How long SQLite keeps retrying against a lock held by another connection before the call fails
// as busy.
constexpr int kBusyTimeoutMilliseconds = 2000;

// Dates are kept as absolute time (seconds since 2001) to the microsecond;
// the arithmetic runs on whole microseconds so that a round trip is exact.
constexpr std::int64_t kEpochOffsetMicros = static_cast<std::int64_t>(kAbsoluteTimeEpochOffset) * 1000000;

// Example: a date 1.5 seconds after the 2001 epoch gives 1,500,000 microseconds after the offset
// is taken off, and so 1.5.
double storedSeconds(Date date) {
  auto micros = std::chrono::floor<std::chrono::microseconds>(date).time_since_epoch().count();
  return static_cast<double>(micros - kEpochOffsetMicros) / 1e6;
}

// llround takes the nearest whole microsecond rather than truncating, because seconds × 1e6 can
// land just below the integer (999999.9999998 for 1.0), and truncating would lose a microsecond on
// each round trip.
Date dateFromStoredSeconds(double seconds) {
  auto micros = static_cast<std::int64_t>(std::llround(seconds * 1e6)) + kEpochOffsetMicros;
  return Date(std::chrono::duration_cast<Date::duration>(std::chrono::microseconds(micros)));
}
}  // namespace

Result<std::unique_ptr<SQLiteDatabase>> SQLiteDatabase::open(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open can still yield a handle carrying a message; without one only the result code
    // can be described. Closing a null handle does nothing.
    std::string reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    return StoreError::make(StoreErrorCode::CannotOpen,
                            "cannot open the store at " + file.string() + ": " + reason);
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, kBusyTimeoutMilliseconds);
  return std::unique_ptr<SQLiteDatabase>(new SQLiteDatabase(db));
}

SQLiteDatabase::~SQLiteDatabase() {
  // Every cached statement is finalized first, since SQLite will not close a connection that still
  // has unfinalized statements.
  for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
  sqlite3_close(db_);
}

std::optional<std::string> SQLiteDatabase::execute(const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return std::nullopt;
  std::string error = message ? message : lastError();
  sqlite3_free(message);
  return error;
}

std::optional<std::string> SQLiteDatabase::run(const std::string& sql, const std::vector<Value>& values,
                                               const std::vector<AttributeType>& types) {
  // Produced rows are discarded; stepping goes on until SQLITE_DONE or an error, and the
  // Statement's destructor then resets the cached handle for the next call.
  auto statement = prepare(sql);
  if (!statement) return statement.error().message;
  if (!statement->bind(values, types)) return lastError();
  std::optional<std::string> error;
  while (statement->step(error)) {
  }
  return error;
}

Result<SQLiteDatabase::Statement> SQLiteDatabase::prepare(const std::string& sql) {
  // The cache is keyed by exact SQL text, so values kept in bindings let one query shape map to
  // one entry.
  auto it = statements_.find(sql);
  if (it == statements_.end()) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) {
      sqlite3_finalize(stmt);
      return StoreError::make(StoreErrorCode::Fetch, lastError());
    }
    it = statements_.emplace(sql, stmt).first;
  }
  // The Statement borrows the handle without owning it; two Statements for the same text alive at
  // once would share one sqlite3_stmt.
  return Statement(*this, it->second);
}

std::int64_t SQLiteDatabase::lastInsertRowid() const { return sqlite3_last_insert_rowid(db_); }
int SQLiteDatabase::changes() const { return sqlite3_changes(db_); }
bool SQLiteDatabase::inTransaction() const { return sqlite3_get_autocommit(db_) == 0; }
std::string SQLiteDatabase::lastError() const { return sqlite3_errmsg(db_); }

SQLiteDatabase::Statement::~Statement() {
  if (stmt_) {
    // Resetting and clearing bindings gives the next borrower a fresh handle; a moved-from
    // Statement has a null handle and skips this.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
}

bool SQLiteDatabase::Statement::bind(const std::vector<Value>& values, const std::vector<AttributeType>& types) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    const Value& v = values[i];
    int index = static_cast<int>(i + 1);
    int rc = SQLITE_OK;
    if (v.isNull()) {
      rc = sqlite3_bind_null(stmt_, index);
    } else if (auto* s = v.get<std::string>()) {
      rc = sqlite3_bind_text64(stmt_, index, s->data(), s->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    } else if (auto* n = v.get<std::int64_t>()) {
      // An integer bound for a Double attribute goes in as a real, so Value(3) is stored as 3.0.
      rc = types.at(i) == AttributeType::Double ? sqlite3_bind_double(stmt_, index, static_cast<double>(*n))
                                                : sqlite3_bind_int64(stmt_, index, *n);
    } else if (auto* d = v.get<double>()) {
      rc = sqlite3_bind_double(stmt_, index, *d);
    } else if (auto* b = v.get<bool>()) {
      rc = sqlite3_bind_int64(stmt_, index, *b ? 1 : 0);
    } else if (auto* t = v.get<Date>()) {
      rc = sqlite3_bind_double(stmt_, index, storedSeconds(*t));
    } else if (auto* bytes = v.get<Bytes>()) {
      // An empty blob is bound as a zero-length blob, not as NULL.
      rc = bytes->empty() ? sqlite3_bind_zeroblob(stmt_, index, 0)
                          : sqlite3_bind_blob64(stmt_, index, bytes->data(), bytes->size(), SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK) return false;
  }
  return true;
}

bool SQLiteDatabase::Statement::step(std::optional<std::string>& error) {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  // SQLITE_DONE ends the rows with error left empty; any other code records the connection's
  // message.
  if (rc != SQLITE_DONE) error = db_->lastError();
  return false;
}

bool SQLiteDatabase::Statement::isNull(int column) const {
  return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

std::int64_t SQLiteDatabase::Statement::int64(int column) const { return sqlite3_column_int64(stmt_, column); }

std::string SQLiteDatabase::Statement::text(int column) const {
  // column_text comes before column_bytes so the count describes the text form; a null pointer
  // yields an empty string.
  auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  int size = sqlite3_column_bytes(stmt_, column);
  return p ? std::string(p, static_cast<std::size_t>(size)) : std::string();
}

Value SQLiteDatabase::Statement::value(int column, AttributeType type) const {
  // NULL is checked first, since reading a NULL column as Int64 or Bool would give 0 or false
  // instead of an unset value.
  if (isNull(column)) return Value();
  switch (type) {
    case AttributeType::String: return Value(text(column));
    case AttributeType::Int64: return Value(static_cast<std::int64_t>(sqlite3_column_int64(stmt_, column)));
    case AttributeType::Double: return Value(sqlite3_column_double(stmt_, column));
    case AttributeType::Bool: return Value(sqlite3_column_int64(stmt_, column) != 0);
    case AttributeType::Date: return Value(dateFromStoredSeconds(sqlite3_column_double(stmt_, column)));
    case AttributeType::Data: {
      // SQLite returns a null pointer for a zero-length blob, so the zeroblob written by bind
      // reads back as empty Bytes, not null.
      auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
      int size = sqlite3_column_bytes(stmt_, column);
      return Value(p ? Bytes(p, p + size) : Bytes());
    }
  }
  return Value();
}

}  // namespace platform::store
