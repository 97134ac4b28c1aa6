#include "platform/desktop/LoginItem.hpp"

#include <system_error>

#include "platform/foundation/AtomicFile.hpp"
#include "platform/foundation/Paths.hpp"

namespace platform::desktop {

namespace {

// The identifier becomes a file name, so it must not be able to leave the
// autostart folder or hide the entry.
bool isValidIdentifier(const std::string& identifier) {
  if (identifier.empty() || identifier.front() == '.') return false;
  for (char c : identifier) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

// Exec= takes a quoted argument in which ", `, $ and \ are escaped with a
// backslash; the value as a whole is a desktop-entry string, which escapes
// the backslash once more, and a literal % is written %%.
std::optional<std::string> execValue(const std::filesystem::path& executable) {
  std::string quoted = "\"";
  for (char c : executable.string()) {
    if (c == '\n' || c == '\r' || c == '\t' || c == '\0') return std::nullopt;
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  std::string value;
  for (char c : quoted) {
    if (c == '\\')
      value += "\\\\";
    else if (c == '%')
      value += "%%";
    else
      value += c;
  }
  return value;
}

}  // namespace

std::filesystem::path loginItemEntryPath(const std::string& identifier) {
  return configHome() / "autostart" / (identifier + ".desktop");
}

std::optional<std::string> setLoginItemEnabled(const std::string& identifier,
                                               const std::filesystem::path& executable,
                                               bool enabled) {
  if (!isValidIdentifier(identifier)) return "invalid login item identifier '" + identifier + "'";
  auto path = loginItemEntryPath(identifier);
  if (!enabled) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    if (ec) return "cannot remove " + path.string() + ": " + ec.message();
    return std::nullopt;
  }
  if (!executable.is_absolute()) return "login item program must be an absolute path";
  auto exec = execValue(executable);
  if (!exec) return "login item program path holds a control character";
  std::string entry = "[Desktop Entry]\nType=Application\n";
  entry += "Name=" + identifier + "\n";
  entry += "Exec=" + *exec + "\n";
  entry += "NoDisplay=true\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
  return writeFileAtomically(path, entry);
}

std::filesystem::path siblingExecutable(const std::string& name) {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::filesystem::path(name);
  return self.parent_path() / name;
}

}  // namespace platform::desktop
