#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/Keychain.hpp"
#include "platform/foundation/ManualRunLoop.hpp"
#include "platform/foundation/UserDefaults.hpp"

namespace kestrova::test {

// A private world for one test: a temporary home (XDG folders), fresh
// standard defaults, an in-memory keychain, a private copy of the build's
// bundle, and a manual main run loop with a manual clock.
class IsolatedEnvironment {
 public:
  IsolatedEnvironment();
  ~IsolatedEnvironment();
  IsolatedEnvironment(const IsolatedEnvironment&) = delete;
  IsolatedEnvironment& operator=(const IsolatedEnvironment&) = delete;

  const std::filesystem::path& root() const { return root_; }
  platform::UserDefaults& defaults() { return *defaults_; }
  platform::MemoryKeychain& keychain() { return *keychain_; }
  platform::Bundle& bundle() { return *bundle_; }
  platform::ManualRunLoop& loop() { return scoped_->loop(); }
  platform::ManualClock& clock() { return scoped_->clock(); }

  // Drops the in-memory defaults and reads the file again, like a relaunch.
  void reloadDefaults();

 private:
  std::filesystem::path root_;
  std::string oldConfig_, oldData_;
  bool hadConfig_ = false, hadData_ = false;
  std::shared_ptr<platform::UserDefaults> defaults_;
  std::shared_ptr<platform::MemoryKeychain> keychain_;
  std::shared_ptr<platform::Bundle> bundle_;
  std::unique_ptr<platform::ScopedManualRunLoop> scoped_;
};

// A fresh temporary directory, removed at destruction.
class TemporaryDirectory {
 public:
  TemporaryDirectory();
  ~TemporaryDirectory();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace kestrova::test
