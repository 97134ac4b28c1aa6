/*
 * Keeps a JSON object of settings in memory and writes it to a per-user file after each change,
 * with registered defaults consulted behind stored values. Bytes and dates are stored as one-key
 * objects tagged "$data" or "$date", which the typed getters unwrap and the dictionary getter
 * refuses. Typed getters convert loosely between booleans, numbers and strings and fall back to
 * false, 0 or nothing. A shared standard instance is created lazily and flushed at exit.
 */
#include "platform/foundation/UserDefaults.hpp"

#include <charconv>
#include <cstdlib>

#include "platform/foundation/AtomicFile.hpp"
#include "platform/foundation/Base64.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/Log.hpp"
#include "platform/foundation/Paths.hpp"

namespace platform {

namespace {
constexpr const char* kDataTag = "$data";
constexpr const char* kDateTag = "$date";

std::mutex& standardMutex() {
  static std::mutex m;
  return m;
}
std::shared_ptr<UserDefaults>& standardSlot() {
  static std::shared_ptr<UserDefaults> slot;
  return slot;
}

std::optional<std::int64_t> parseInteger(const std::string& s) {
  std::int64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The text must start with a number: "12" gives 12, while "abc" or an empty string gives
  // nothing.
  if (ec != std::errc() || s.empty()) return std::nullopt;
  return v;
}
}  // namespace

UserDefaults::UserDefaults(std::filesystem::path file) : file_(std::move(file)) { load(); }

UserDefaults::~UserDefaults() { synchronize(); }

std::filesystem::path UserDefaults::standardPath() {
  std::string id = Bundle::main().bundleIdentifier();
  // The file lives under configHome, in a folder named by the bundle identifier.
  return configHome() / id / "defaults.json";
}

UserDefaults& UserDefaults::standard() {
  std::lock_guard lock(standardMutex());
  auto& slot = standardSlot();
  if (!slot) {
    slot = std::make_shared<UserDefaults>(standardPath());
    // Flush at exit so a normal quit leaves the file on disk, not only in the cache.
    static bool registered = false;
    if (!registered) {
      registered = true;
      // Registered once even if setStandard replaces the instance later; at exit it flushes
      // whichever instance holds the slot then.
      std::atexit([] {
        std::lock_guard l(standardMutex());
        if (auto& s = standardSlot()) s->synchronize();
      });
    }
  }
  return *slot;
}

void UserDefaults::setStandard(std::shared_ptr<UserDefaults> defaults) {
  std::lock_guard lock(standardMutex());
  standardSlot() = std::move(defaults);
}

Json UserDefaults::dataValue(const Bytes& bytes) { return Json{{kDataTag, base64Encode(bytes)}}; }

Json UserDefaults::dateValue(Date date) { return Json{{kDateTag, absoluteTime(date)}}; }

bool UserDefaults::isData(const Json& v) {
  // Exactly one key is required, so a dictionary holding "$data" beside other keys stays a
  // dictionary.
  return v.is_object() && v.size() == 1 && v.contains(kDataTag) && v[kDataTag].is_string();
}

bool UserDefaults::isDate(const Json& v) {
  return v.is_object() && v.size() == 1 && v.contains(kDateTag) && v[kDateTag].is_number();
}

std::optional<Bytes> UserDefaults::dataFrom(const Json& v) {
  if (!isData(v)) return std::nullopt;
  return base64Decode(v[kDataTag].get<std::string>());
}

std::optional<Date> UserDefaults::dateFrom(const Json& v) {
  if (!isDate(v)) return std::nullopt;
  return dateFromAbsoluteTime(v[kDateTag].get<double>());
}

void UserDefaults::load() {
  auto text = readFile(file_);
  if (!text) return;
  // Parsing without exceptions yields a discarded value on bad JSON; a valid document that is not
  // an object is treated as corrupt too.
  Json parsed = Json::parse(*text, nullptr, false);
  if (!parsed.is_discarded() && parsed.is_object()) {
    values_ = std::move(parsed);
    return;
  }
  // Never fatal: keep the bad file for inspection and start empty.
  auto aside = file_;
  aside += ".corrupt-" + std::to_string(static_cast<long long>(timeIntervalSince1970(Clock::current().now())));
  std::error_code ec;
  std::filesystem::rename(file_, aside, ec);
  Log::tagged("UserDefaults", "The defaults file " + file_.string() + " is corrupt; moved it to " +
                                  aside.string() + " and started empty.");
}

void UserDefaults::persistLocked() {
  dirtySinceSync_ = true;
  // The whole document is rewritten on each change, readable by the owner only; a failed write is
  // logged and the value in memory is kept.
  if (auto err = writeFileAtomically(file_, values_.dump(1), {.mode = 0600})) {
    Log::tagged("UserDefaults", "Could not write the defaults: " + *err);
  }
}

std::optional<Json> UserDefaults::object(const std::string& key) const {
  std::lock_guard lock(mutex_);
  // A stored value hides a registered default of the same key.
  if (auto it = values_.find(key); it != values_.end()) return *it;
  if (auto it = registered_.find(key); it != registered_.end()) return *it;
  return std::nullopt;
}

bool UserDefaults::boolForKey(const std::string& key) const {
  auto v = object(key);
  if (!v) return false;
  if (v->is_boolean()) return v->get<bool>();
  if (v->is_number()) return v->get<double>() != 0;
  if (v->is_string()) {
    auto s = v->get<std::string>();
    if (s == "YES" || s == "yes" || s == "true" || s == "TRUE") return true;
    // Other strings count as numbers: "0" is false and "2" true, while "false" or "no" give false
    // since they do not parse.
    if (auto n = parseInteger(s)) return *n != 0;
  }
  return false;
}

std::int64_t UserDefaults::integerForKey(const std::string& key) const {
  auto v = object(key);
  if (!v) return 0;
  if (v->is_boolean()) return v->get<bool>() ? 1 : 0;
  if (v->is_number_integer()) return v->get<std::int64_t>();
  // A fractional number is truncated toward zero: 2.9 gives 2.
  if (v->is_number()) return static_cast<std::int64_t>(v->get<double>());
  if (v->is_string()) return parseInteger(v->get<std::string>()).value_or(0);
  return 0;
}

double UserDefaults::doubleForKey(const std::string& key) const {
  auto v = object(key);
  if (!v) return 0;
  if (v->is_boolean()) return v->get<bool>() ? 1 : 0;
  if (v->is_number()) return v->get<double>();
  // A string that does not begin with a number gives 0.
  if (v->is_string()) return std::strtod(v->get<std::string>().c_str(), nullptr);
  return 0;
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const {
  auto v = object(key);
  if (!v) return std::nullopt;
  if (v->is_string()) return v->get<std::string>();
  if (v->is_boolean()) return v->get<bool>() ? "1" : "0";
  // Numbers print as JSON text, so 3 gives "3".
  if (v->is_number()) return v->dump();
  return std::nullopt;
}

std::optional<Bytes> UserDefaults::dataForKey(const std::string& key) const {
  auto v = object(key);
  return v ? dataFrom(*v) : std::nullopt;
}

std::optional<Date> UserDefaults::dateForKey(const std::string& key) const {
  auto v = object(key);
  return v ? dateFrom(*v) : std::nullopt;
}

std::optional<Json> UserDefaults::arrayForKey(const std::string& key) const {
  auto v = object(key);
  if (!v || !v->is_array()) return std::nullopt;
  return v;
}

std::optional<Json> UserDefaults::dictionaryForKey(const std::string& key) const {
  auto v = object(key);
  if (!v || !v->is_object() || isData(*v) || isDate(*v)) return std::nullopt;
  return v;
}

std::optional<std::vector<std::string>> UserDefaults::stringArrayForKey(const std::string& key) const {
  auto v = arrayForKey(key);
  if (!v) return std::nullopt;
  std::vector<std::string> out;
  for (auto& e : *v) {
    // One element that is not a string voids the whole array.
    if (!e.is_string()) return std::nullopt;
    out.push_back(e.get<std::string>());
  }
  return out;
}

void UserDefaults::set(const std::string& key, Json value) {
  std::lock_guard lock(mutex_);
  // Setting null removes the stored key, so a registered default shows through again.
  if (value.is_null()) {
    values_.erase(key);
  } else {
    values_[key] = std::move(value);
  }
  persistLocked();
}

void UserDefaults::remove(const std::string& key) {
  std::lock_guard lock(mutex_);
  // Nothing is written when the key was not stored.
  if (values_.erase(key) == 0) return;
  persistLocked();
}

void UserDefaults::registerDefaults(const Json& values) {
  if (!values.is_object()) return;
  std::lock_guard lock(mutex_);
  // Defaults are kept in memory only and never written to the file; a later call replaces a key's
  // earlier default.
  for (auto& [k, v] : values.items()) registered_[k] = v;
}

void UserDefaults::synchronize() {
  std::lock_guard lock(mutex_);
  // Each change has already written the file; this only calls syncFile, and only when a change
  // came since the last call.
  if (!dirtySinceSync_) return;
  syncFile(file_);
  dirtySinceSync_ = false;
}

Json UserDefaults::dictionaryRepresentation() const {
  std::lock_guard lock(mutex_);
  // Stored values only; registered defaults are not included.
  return values_;
}

}  // namespace platform
