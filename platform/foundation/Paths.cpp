/*
 * Resolves the home and XDG base directories from the environment, falling back to the password
 * database and then /tmp for home, and to home-relative defaults or /tmp for the others.
 */
#include "platform/foundation/Paths.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {

namespace {
std::filesystem::path fromEnv(const char* name) {
  const char* value = std::getenv(name);
  // XDG says relative values are invalid and must be ignored.
  if (value && *value == '/') return value;
  // An unset, empty or relative variable all give an empty path, which the callers treat as
  // absent.
  return {};
}
}  // namespace

std::filesystem::path homeDirectory() {
  if (auto home = fromEnv("HOME"); !home.empty()) return home;
  if (const passwd* pw = ::getpwuid(::getuid())) return pw->pw_dir;
  return "/tmp";
}

std::filesystem::path configHome() {
  auto p = fromEnv("XDG_CONFIG_HOME");
  return p.empty() ? homeDirectory() / ".config" : p;
}

std::filesystem::path dataHome() {
  auto p = fromEnv("XDG_DATA_HOME");
  return p.empty() ? homeDirectory() / ".local" / "share" : p;
}

std::filesystem::path runtimeDirectory() {
  auto p = fromEnv("XDG_RUNTIME_DIR");
  return p.empty() ? std::filesystem::path("/tmp") : p;
}

}  // namespace platform
