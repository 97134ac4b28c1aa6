#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace platform::desktop {

// Login items are XDG autostart entries: the session starts every program
// named by a file in <config home>/autostart when the user logs in.

// <config home>/autostart/<identifier>.desktop
std::filesystem::path loginItemEntryPath(const std::string& identifier);

// Registers (enabled) or removes (disabled) the login item `identifier`,
// which starts `executable` at login. Enabling again rewrites the same entry;
// disabling an absent entry succeeds. The entry is written atomically.
// Returns an error text on failure (bad identifier or path, I/O error).
std::optional<std::string> setLoginItemEnabled(const std::string& identifier,
                                               const std::filesystem::path& executable,
                                               bool enabled);

// The program `name` in the folder of the running executable; the three
// programs are installed side by side in bin/.
std::filesystem::path siblingExecutable(const std::string& name);

}  // namespace platform::desktop
