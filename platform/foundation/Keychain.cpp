/*
 * Chooses the process-wide secret store and implements the in-memory store. The shared backend is
 * picked lazily under a mutex, using the main bundle's identifier. setShared replaces it, but
 * Keychain objects already built keep the backend they copied.
 */
#include "platform/foundation/Keychain.hpp"

#include <cstdlib>

#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/FileKeychain.hpp"
#include "platform/foundation/Log.hpp"
#include "platform/foundation/SecretServiceKeychain.hpp"

namespace platform {

namespace {
std::mutex& sharedMutex() {
  static std::mutex m;
  return m;
}
std::shared_ptr<KeychainBackend>& sharedSlot() {
  static std::shared_ptr<KeychainBackend> slot;
  return slot;
}
}  // namespace

std::shared_ptr<KeychainBackend> KeychainBackend::shared() {
  std::lock_guard lock(sharedMutex());
  auto& slot = sharedSlot();
  if (!slot) {
    std::string id = Bundle::main().bundleIdentifier();
    // The choice is made once; a Secret Service that starts later is only considered after
    // setShared clears the slot.
    if (SecretServiceKeychain::available()) {
      slot = std::make_shared<SecretServiceKeychain>(id);
    } else {
      auto path = FileKeychain::defaultPath();
      Log::tagged("Keychain", "No Secret Service is running; keeping secrets in " + path.string() +
                                  " (readable by this user only).");
      slot = std::make_shared<FileKeychain>(path);
    }
  }
  return slot;
}

void KeychainBackend::setShared(std::shared_ptr<KeychainBackend> backend) {
  std::lock_guard lock(sharedMutex());
  sharedSlot() = std::move(backend);
}

std::optional<std::string> MemoryKeychain::read(const std::string& account) {
  std::lock_guard lock(mutex_);
  auto it = items_.find(account);
  if (it == items_.end()) return std::nullopt;
  return it->second;
}

// Writes never fail, and the access class is ignored.
bool MemoryKeychain::write(const std::string& account, const std::string& secret, KeychainAccess) {
  std::lock_guard lock(mutex_);
  items_[account] = secret;
  return true;
}

// Removing an absent account still returns true, as the interface requires.
bool MemoryKeychain::erase(const std::string& account) {
  std::lock_guard lock(mutex_);
  items_.erase(account);
  return true;
}

}  // namespace platform
