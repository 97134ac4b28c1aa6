/*
 * Creates temporary folders and per-test isolation. The constructor points the XDG variables into
 * a fresh root, then installs new Bundle, UserDefaults, in-memory keychain and manual run loop
 * objects as the process-wide instances; the destructor clears those in reverse order, restores
 * the variables and deletes the root.
 */
#include "tests/support/TestEnvironment.hpp"

#include <cstdlib>

namespace kestrova::test {

namespace {
std::filesystem::path makeTempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "kestrova-test-XXXXXX").string();
  char* made = ::mkdtemp(tmpl.data());
  // When mkdtemp fails, the system temp folder itself is returned.
  return made ? std::filesystem::path(made) : std::filesystem::temp_directory_path();
}

// had is set only when the variable exists; an unset variable leaves it false.
void remember(const char* name, std::string& value, bool& had) {
  if (const char* v = std::getenv(name)) {
    value = v;
    had = true;
  }
}

// Variables that were unset before the test are unset again rather than left set to an empty
// string.
void restore(const char* name, const std::string& value, bool had) {
  if (had)
    ::setenv(name, value.c_str(), 1);
  else
    ::unsetenv(name);
}
}  // namespace

TemporaryDirectory::TemporaryDirectory() : path_(makeTempDir()) {}

TemporaryDirectory::~TemporaryDirectory() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

IsolatedEnvironment::IsolatedEnvironment() : root_(makeTempDir()) {
  remember("XDG_CONFIG_HOME", oldConfig_, hadConfig_);
  remember("XDG_DATA_HOME", oldData_, hadData_);
  ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);

  bundle_ = std::make_shared<platform::Bundle>(platform::Bundle::locateMainDirectory());
  platform::Bundle::setMain(bundle_);
  // Opened only after the XDG variables point into root_.
  defaults_ = std::make_shared<platform::UserDefaults>(platform::UserDefaults::standardPath());
  platform::UserDefaults::setStandard(defaults_);
  keychain_ = std::make_shared<platform::MemoryKeychain>();
  platform::KeychainBackend::setShared(keychain_);
  scoped_ = std::make_unique<platform::ScopedManualRunLoop>();
}

void IsolatedEnvironment::reloadDefaults() {
  auto path = defaults_->path();
  // The old instance is unregistered and released before a new one is built from the same path.
  platform::UserDefaults::setStandard(nullptr);
  defaults_.reset();
  defaults_ = std::make_shared<platform::UserDefaults>(path);
  platform::UserDefaults::setStandard(defaults_);
}

IsolatedEnvironment::~IsolatedEnvironment() {
  // The run loop is removed first, reversing the constructor's order.
  scoped_.reset();
  platform::KeychainBackend::setShared(nullptr);
  platform::UserDefaults::setStandard(nullptr);
  platform::Bundle::setMain(nullptr);
  restore("XDG_CONFIG_HOME", oldConfig_, hadConfig_);
  restore("XDG_DATA_HOME", oldData_, hadData_);
  // The error_code overload keeps remove_all from throwing inside a destructor.
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
}

}  // namespace kestrova::test
