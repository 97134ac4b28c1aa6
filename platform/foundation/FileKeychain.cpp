/*
 * Keeps secrets as a JSON object in one file, mapping account names to secret strings. Each call
 * reloads the whole file under the mutex. Writes rewrite the whole object atomically and durably.
 */
#include "platform/foundation/FileKeychain.hpp"

#include "platform/foundation/AtomicFile.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/Log.hpp"
#include "platform/foundation/Paths.hpp"

namespace platform {

FileKeychain::FileKeychain(std::filesystem::path file) : file_(std::move(file)) {}

std::filesystem::path FileKeychain::defaultPath() {
  return dataHome() / Bundle::main().bundleIdentifier() / "keychain.json";
}

// An absent file is an empty keychain. A file that does not parse to an object is logged and
// treated as empty, so the next write replaces it with only the new item.
Json FileKeychain::loadLocked() {
  auto text = readFile(file_);
  if (!text) return Json::object();
  Json items = Json::parse(*text, nullptr, false);
  if (items.is_discarded() || !items.is_object()) {
    Log::tagged("Keychain", "The keychain file " + file_.string() + " is unreadable; treating it as empty.");
    return Json::object();
  }
  return items;
}

bool FileKeychain::storeLocked(const Json& items) {
  std::error_code ec;
  // Errors from creating or restricting the folder are ignored here; only the write's result
  // decides success.
  std::filesystem::create_directories(file_.parent_path(), ec);
  std::filesystem::permissions(file_.parent_path(), std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace, ec);
  if (auto err = writeFileAtomically(file_, items.dump(), {.mode = 0600, .durable = true})) {
    Log::tagged("Keychain", "Could not write the keychain file: " + *err);
    return false;
  }
  return true;
}

std::optional<std::string> FileKeychain::read(const std::string& account) {
  std::lock_guard lock(mutex_);
  Json items = loadLocked();
  auto it = items.find(account);
  if (it == items.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// The access class is not stored; every value is written the same way.
bool FileKeychain::write(const std::string& account, const std::string& secret, KeychainAccess) {
  std::lock_guard lock(mutex_);
  Json items = loadLocked();
  items[account] = secret;
  return storeLocked(items);
}

bool FileKeychain::erase(const std::string& account) {
  std::lock_guard lock(mutex_);
  Json items = loadLocked();
  // Erasing a missing account succeeds without touching the file.
  if (items.erase(account) == 0) return true;
  return storeLocked(items);
}

}  // namespace platform
