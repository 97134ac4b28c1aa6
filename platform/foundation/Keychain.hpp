#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace platform {

// When a stored secret may be read.
enum class KeychainAccess {
  AccessibleWhenUnlocked,
  AccessibleAfterFirstUnlock,
  AccessibleWhenUnlockedThisDeviceOnly,
  AccessibleAfterFirstUnlockThisDeviceOnly,
};

// Where secrets live: the desktop's Secret Service, or a private file.
class KeychainBackend {
 public:
  virtual ~KeychainBackend() = default;
  virtual std::optional<std::string> read(const std::string& account) = 0;
  virtual bool write(const std::string& account, const std::string& secret, KeychainAccess access) = 0;
  // Deleting an item that does not exist succeeds.
  virtual bool erase(const std::string& account) = 0;

  // The Secret Service when one answers on the session bus, else the file
  // store (with one warning line).
  static std::shared_ptr<KeychainBackend> shared();
  static void setShared(std::shared_ptr<KeychainBackend> backend);
};

// The keychain wrapper the stores use: every key gets the prefix prepended.
class Keychain {
 public:
  explicit Keychain(std::string keyPrefix = "",
                    std::shared_ptr<KeychainBackend> backend = KeychainBackend::shared())
      : keyPrefix_(std::move(keyPrefix)), backend_(std::move(backend)) {}

  std::optional<std::string> get(const std::string& key) const { return backend_->read(keyPrefix_ + key); }
  bool set(const std::string& value, const std::string& key,
           KeychainAccess access = KeychainAccess::AccessibleWhenUnlocked) {
    return backend_->write(keyPrefix_ + key, value, access);
  }
  bool remove(const std::string& key) { return backend_->erase(keyPrefix_ + key); }
  const std::string& keyPrefix() const { return keyPrefix_; }

 private:
  std::string keyPrefix_;
  std::shared_ptr<KeychainBackend> backend_;
};

// In memory only (tests, and programs that must not persist secrets).
class MemoryKeychain final : public KeychainBackend {
 public:
  std::optional<std::string> read(const std::string& account) override;
  bool write(const std::string& account, const std::string& secret, KeychainAccess) override;
  bool erase(const std::string& account) override;

 private:
  std::mutex mutex_;
  std::map<std::string, std::string> items_;
};

}  // namespace platform
