#pragma once

#include <filesystem>
#include <mutex>

#include "platform/foundation/Json.hpp"
#include "platform/foundation/Keychain.hpp"

namespace platform {

// Secrets in one JSON file readable by the user alone (mode 0600), written
// atomically. Used where no Secret Service runs.
class FileKeychain final : public KeychainBackend {
 public:
  explicit FileKeychain(std::filesystem::path file);
  // <data home>/<bundle id>/keychain.json
  static std::filesystem::path defaultPath();

  std::optional<std::string> read(const std::string& account) override;
  bool write(const std::string& account, const std::string& secret, KeychainAccess) override;
  bool erase(const std::string& account) override;

 private:
  Json loadLocked();
  bool storeLocked(const Json& items);

  std::filesystem::path file_;
  std::mutex mutex_;
};

}  // namespace platform
