#pragma once

#include <string>

#include "platform/foundation/Keychain.hpp"

namespace platform {

// Secrets in the desktop's Secret Service (libsecret), one item per account
// name, grouped under the application's id.
class SecretServiceKeychain final : public KeychainBackend {
 public:
  explicit SecretServiceKeychain(std::string service);

  // True when a Secret Service answers on the session bus.
  static bool available();

  std::optional<std::string> read(const std::string& account) override;
  bool write(const std::string& account, const std::string& secret, KeychainAccess) override;
  bool erase(const std::string& account) override;

 private:
  std::string service_;
};

}  // namespace platform
