#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Clock.hpp"
#include "platform/foundation/Json.hpp"

namespace platform {

// A key-value store of property-list values kept in one JSON file.
//
// Values are JSON: Booleans, integers, doubles, texts, arrays and
// dictionaries as themselves; byte data as {"$data": base64} and dates as
// {"$date": absolute time}, so the file stays readable and every type
// round-trips. Every change is written through atomically; fsync happens at
// synchronize() and at exit. Reads look in the stored values, then in the
// registered defaults (which are never written to the file).
class UserDefaults {
 public:
  explicit UserDefaults(std::filesystem::path file);
  ~UserDefaults();
  UserDefaults(const UserDefaults&) = delete;
  UserDefaults& operator=(const UserDefaults&) = delete;

  // The application's store: <config home>/<bundle id>/defaults.json.
  static UserDefaults& standard();
  // Replaces the standard store (tests point it at a temporary file).
  static void setStandard(std::shared_ptr<UserDefaults> defaults);
  static std::filesystem::path standardPath();

  // Tagged value helpers.
  static Json dataValue(const Bytes& bytes);
  static Json dateValue(Date date);
  static bool isData(const Json& value);
  static bool isDate(const Json& value);
  static std::optional<Bytes> dataFrom(const Json& value);
  static std::optional<Date> dateFrom(const Json& value);

  // The stored (or registered) value; nothing when absent.
  std::optional<Json> object(const std::string& key) const;
  bool has(const std::string& key) const { return object(key).has_value(); }

  // Converting reads, as the platform's defaults do: numbers and the texts
  // "YES"/"true"/"1" are Booleans; texts of digits are numbers; numbers read
  // as texts. Anything else reads as false, 0 or nothing.
  bool boolForKey(const std::string& key) const;
  std::int64_t integerForKey(const std::string& key) const;
  double doubleForKey(const std::string& key) const;
  std::optional<std::string> stringForKey(const std::string& key) const;
  std::optional<Bytes> dataForKey(const std::string& key) const;
  std::optional<Date> dateForKey(const std::string& key) const;
  std::optional<Json> arrayForKey(const std::string& key) const;
  std::optional<Json> dictionaryForKey(const std::string& key) const;
  std::optional<std::vector<std::string>> stringArrayForKey(const std::string& key) const;

  void set(const std::string& key, Json value);
  void setBool(const std::string& key, bool value) { set(key, Json(value)); }
  void setInteger(const std::string& key, std::int64_t value) { set(key, Json(value)); }
  void setDouble(const std::string& key, double value) { set(key, Json(value)); }
  void setString(const std::string& key, const std::string& value) { set(key, Json(value)); }
  void setData(const std::string& key, const Bytes& value) { set(key, dataValue(value)); }
  void setDate(const std::string& key, Date value) { set(key, dateValue(value)); }
  void remove(const std::string& key);

  // Values read when nothing is stored; kept in memory only.
  void registerDefaults(const Json& values);

  // Flushes the file to disk.
  void synchronize();

  std::filesystem::path path() const { return file_; }
  // Every stored key and value (not the registered defaults).
  Json dictionaryRepresentation() const;

 private:
  void load();
  void persistLocked();

  std::filesystem::path file_;
  mutable std::mutex mutex_;
  Json values_ = Json::object();
  Json registered_ = Json::object();
  bool dirtySinceSync_ = false;
};

}  // namespace platform
