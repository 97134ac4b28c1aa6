/*
 * Opens the one SQLite file behind a coordinator, brings its tables in line with the model, and
 * runs the SQL for fetches and saves. addSQLiteStore() switches the file to WAL, then migrates
 * every entity inside one immediate transaction and drops the connection if any step fails.
 * fetchRows() builds a SELECT from the entity's attributes plus the predicate's SQL fragment.
 * apply() writes a ChangeSet's deletes, updates and inserts, in that order, inside one transaction
 * and returns the new primary keys. db_ and url_ are set together and cleared together on failure.
 */
#include "platform/store/PersistentStoreCoordinator.hpp"

#include <algorithm>
#include <cctype>

#include "platform/store/SQLiteDatabase.hpp"

namespace platform::store {

namespace {

// The primary key column; "Z_" names are reserved by the model.
constexpr const char* kPrimaryKey = "\"Z_PK\"";

// Names reach SQL only after the model checked them (letters, digits, '_'),
// so quoting cannot be escaped.
std::string quoted(const std::string& name) { return "\"" + name + "\""; }

// Distinct declared types, so that a changed attribute type is noticed.
const char* columnType(AttributeType type) {
  // Each type maps to its own declared type, so migrate() can tell a changed attribute type from
  // the stored declaration. The return after the switch covers values outside the enum.
  switch (type) {
    case AttributeType::String: return "TEXT";
    case AttributeType::Int64: return "INTEGER";
    case AttributeType::Double: return "REAL";
    case AttributeType::Bool: return "BOOLEAN";
    case AttributeType::Date: return "TIMESTAMP";
    case AttributeType::Data: return "BLOB";
  }
  return "BLOB";
}

// Takes copies because it lowercases them in place. Used for column names and declared types,
// whose case in the file may differ from the model's.
bool sameName(std::string a, std::string b) {
  auto lower = [](std::string& s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  };
  lower(a);
  lower(b);
  return a == b;
}

std::vector<AttributeType> typesOf(const Entity& entity) {
  std::vector<AttributeType> types;
  for (auto& a : entity.attributes()) types.push_back(a.type);
  return types;
}

// Quoted attribute names in model order, for example "title", "count". An Insert's values must
// follow the same order.
std::string columnList(const Entity& entity) {
  std::string out;
  for (auto& a : entity.attributes()) {
    if (!out.empty()) out += ", ";
    out += quoted(a.name);
  }
  return out;
}

StoreError migrationError(const std::filesystem::path& file, const std::string& reason) {
  return StoreError::make(StoreErrorCode::Migration, "cannot migrate the store at " + file.string() + ": " + reason);
}

}  // namespace

PersistentStoreCoordinator::PersistentStoreCoordinator(std::shared_ptr<const Model> model)
    : model_(std::move(model)) {}

PersistentStoreCoordinator::~PersistentStoreCoordinator() = default;

std::optional<StoreError> PersistentStoreCoordinator::addSQLiteStore(const std::filesystem::path& file,
                                                                     StoreOptions options) {
  // Rejects a second store before opening anything, so the existing connection is untouched.
  if (db_) return StoreError::make(StoreErrorCode::CannotOpen, "the coordinator already has a store");
  auto opened = SQLiteDatabase::open(file);
  if (!opened) return opened.error();
  std::unique_ptr<SQLiteDatabase> db = std::move(*opened);

  // The first statement reads the header, so a file that is not a database
  // fails here.
  std::optional<std::string> error;
  std::string mode;
  {
    auto statement = db->prepare("PRAGMA journal_mode=WAL");
    if (!statement) error = statement.error().message;
    else if (statement->step(error)) mode = statement->text(0);
  }
  // A statement error is reported first; otherwise the message names the mode that was actually
  // reported.
  if (error || mode != "wal")
    return StoreError::make(StoreErrorCode::CannotOpen, "cannot open the store at " + file.string() + ": " +
                                                            error.value_or("journal mode " + mode));

  // Both are set before migrating because migrate() reads db_ and url_. Every failure path below
  // resets them.
  db_ = std::move(db);
  url_ = file;
  // BEGIN IMMEDIATE takes the write lock up front, so all entity migrations commit or roll back
  // together and a failure leaves the file as it was.
  if (auto failure = db_->execute("BEGIN IMMEDIATE")) {
    db_.reset();
    url_.reset();
    return migrationError(file, *failure);
  }
  for (auto& entity : model_->entities()) {
    if (auto failure = migrate(entity, options)) {
      db_->execute("ROLLBACK");
      db_.reset();
      url_.reset();
      return failure;
    }
  }
  if (auto failure = db_->execute("COMMIT")) {
    // If COMMIT fails while the transaction is still open, it is rolled back explicitly so no
    // partial migration is kept.
    if (db_->inTransaction()) db_->execute("ROLLBACK");
    db_.reset();
    url_.reset();
    return migrationError(file, *failure);
  }
  return std::nullopt;
}

std::optional<StoreError> PersistentStoreCoordinator::migrate(const Entity& entity, const StoreOptions& options) {
  // Precondition: db_ and url_ are set, and the transaction opened by addSQLiteStore is active.
  const auto& file = *url_;
  struct Column {
    std::string name, type;
  };
  std::vector<Column> columns;
  {
    // The table name is bound as a parameter. A missing table yields no rows, which is how absence
    // is detected below.
    auto info = db_->prepare("SELECT name, type FROM pragma_table_info(?)");
    if (!info) return migrationError(file, info.error().message);
    if (!info->bind({Value(entity.name())}, {AttributeType::String})) return migrationError(file, db_->lastError());
    std::optional<std::string> error;
    while (info->step(error)) columns.push_back({info->text(0), info->text(1)});
    if (error) return migrationError(file, *error);
  }

  // A new table gets Z_PK as its autoincrement key plus one column per attribute. The
  // automatic-migration option does not matter in this case.
  if (columns.empty()) {
    std::string sql = "CREATE TABLE " + quoted(entity.name()) + " (" + kPrimaryKey + " INTEGER PRIMARY KEY AUTOINCREMENT";
    for (auto& a : entity.attributes()) sql += ", " + quoted(a.name) + " " + columnType(a.type);
    sql += ")";
    if (auto failure = db_->execute(sql)) return migrationError(file, *failure);
    return std::nullopt;
  }

  for (auto& a : entity.attributes()) {
    // Columns are matched case-insensitively. Columns in the file that the model lacks are left
    // alone.
    auto column = std::find_if(columns.begin(), columns.end(), [&](auto& c) { return sameName(c.name, a.name); });
    if (column != columns.end()) {
      // A type mismatch is always an error, even with automatic migration; for example, an Int64
      // attribute over a column declared TEXT fails.
      if (!sameName(column->type, columnType(a.type)))
        return migrationError(file, entity.name() + "." + a.name + " is stored as " + column->type + ", the model says " +
                                        std::string(attributeTypeName(a.type)));
      continue;
    }
    if (!options.migratePersistentStoresAutomatically)
      return migrationError(file, entity.name() + "." + a.name + " is missing and automatic migration is off");
    // A new required attribute needs a default so that existing rows get a value. An optional one
    // without a default is added and left NULL.
    if (!a.optional && a.defaultValue.isNull())
      return migrationError(file, "the new required attribute " + entity.name() + "." + a.name + " has no default");
    std::string add = "ALTER TABLE " + quoted(entity.name()) + " ADD COLUMN " + quoted(a.name) + " " + columnType(a.type);
    if (auto failure = db_->execute(add)) return migrationError(file, *failure);
    // Existing rows receive the default through one UPDATE, bound with the attribute's type.
    if (!a.defaultValue.isNull()) {
      std::string fill = "UPDATE " + quoted(entity.name()) + " SET " + quoted(a.name) + " = ?";
      if (auto failure = db_->run(fill, {a.defaultValue}, {a.type})) return migrationError(file, *failure);
    }
  }
  return std::nullopt;
}

Result<std::vector<StoredRow>> PersistentStoreCoordinator::fetchRows(const Entity& entity,
                                                                      const std::optional<Predicate>& predicate) {
  if (!db_) return StoreError::make(StoreErrorCode::NoStore, "the coordinator has no persistent store");
  // Column 0 is always Z_PK, and attribute i follows as column i + 1.
  std::string sql = std::string("SELECT ") + kPrimaryKey;
  for (auto& a : entity.attributes()) sql += ", " + quoted(a.name);
  sql += " FROM " + quoted(entity.name());
  std::vector<Value> bindings;
  if (predicate) {
    sql += " WHERE ";
    predicate->appendSql(entity, sql, bindings);
  }
  // Ordering by primary key gives the stable primary-key order that callers are promised.
  sql += std::string(" ORDER BY ") + kPrimaryKey;

  auto statement = db_->prepare(sql);
  if (!statement) return StoreError::make(StoreErrorCode::Fetch, "fetch of " + entity.name() + " failed: " + statement.error().message);
  // Bound values were coerced to their attributes' types by the predicate.
  std::vector<AttributeType> types;
  // A value with no type is bound as String.
  for (auto& v : bindings) types.push_back(v.type().value_or(AttributeType::String));
  if (!statement->bind(bindings, types))
    return StoreError::make(StoreErrorCode::Fetch, "fetch of " + entity.name() + " failed: " + db_->lastError());

  std::vector<StoredRow> rows;
  std::optional<std::string> error;
  const auto& attributes = entity.attributes();
  while (statement->step(error)) {
    StoredRow row;
    // Each attribute column is read back with that attribute's type, so row.values follows model
    // order.
    row.primaryKey = statement->int64(0);
    row.values.reserve(attributes.size());
    for (std::size_t i = 0; i < attributes.size(); ++i)
      row.values.push_back(statement->value(static_cast<int>(i + 1), attributes[i].type));
    rows.push_back(std::move(row));
  }
  // step() returns false both at the end of the rows and on failure; only the error string tells
  // them apart.
  if (error) return StoreError::make(StoreErrorCode::Fetch, "fetch of " + entity.name() + " failed: " + *error);
  return rows;
}

Result<std::vector<std::int64_t>> PersistentStoreCoordinator::apply(const ChangeSet& changes) {
  if (!db_) return StoreError::make(StoreErrorCode::NoStore, "the coordinator has no persistent store");
  // fail() rolls back whenever a transaction is open, so an error at any point leaves the store
  // unchanged, and every error is reported with the Save code.
  auto fail = [&](std::string reason) -> StoreError {
    if (db_->inTransaction()) db_->execute("ROLLBACK");
    return StoreError::make(StoreErrorCode::Save, "saving to the store failed: " + reason);
  };
  if (auto failure = db_->execute("BEGIN IMMEDIATE")) return fail(*failure);

  // Deletes run first, then updates, then inserts, all within the same transaction.
  for (auto& d : changes.deletes) {
    std::string sql = "DELETE FROM " + quoted(d.entity->name()) + " WHERE " + kPrimaryKey + " = ?";
    if (auto failure = db_->run(sql, {Value(d.primaryKey)}, {AttributeType::Int64})) return fail(*failure);
  }
  for (auto& u : changes.updates) {
    const auto& attributes = u.entity->attributes();
    // An entity without attributes has nothing to set, so its update is skipped.
    if (attributes.empty()) continue;
    std::string sql = "UPDATE " + quoted(u.entity->name()) + " SET ";
    for (std::size_t i = 0; i < attributes.size(); ++i) sql += (i ? ", " : "") + quoted(attributes[i].name) + " = ?";
    sql += std::string(" WHERE ") + kPrimaryKey + " = ?";
    // Update values are in model order to match the SET list, and the primary key is appended last
    // for the final placeholder; the types list is extended the same way.
    auto values = u.values;
    values.emplace_back(u.primaryKey);
    auto types = typesOf(*u.entity);
    types.push_back(AttributeType::Int64);
    if (auto failure = db_->run(sql, values, types)) return fail(*failure);
    // A row removed behind our back would otherwise lose the update silently.
    if (db_->changes() != 1)
      return fail("the " + u.entity->name() + " object " + std::to_string(u.primaryKey) + " is no longer in the store");
  }
  std::vector<std::int64_t> keys;
  for (auto& i : changes.inserts) {
    std::string sql = "INSERT INTO " + quoted(i.entity->name());
    if (i.entity->attributes().empty()) {
      sql += " DEFAULT VALUES";
    } else {
      sql += " (" + columnList(*i.entity) + ") VALUES (";
      // One placeholder per value. The values must be in model order to line up with columnList().
      for (std::size_t n = 0; n < i.values.size(); ++n) sql += n ? ", ?" : "?";
      sql += ")";
    }
    if (auto failure = db_->run(sql, i.values, typesOf(*i.entity))) return fail(*failure);
    // Keys are collected right after each insert, so they follow the order of changes.inserts.
    keys.push_back(db_->lastInsertRowid());
  }
  if (auto failure = db_->execute("COMMIT")) return fail(*failure);
  return keys;
}

}  // namespace platform::store
