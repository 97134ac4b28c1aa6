#pragma once

#include <filesystem>
#include <string>

namespace platform {

// XDG base directories, with their documented fall-backs under $HOME.
std::filesystem::path homeDirectory();
std::filesystem::path configHome();  // $XDG_CONFIG_HOME or ~/.config
std::filesystem::path dataHome();    // $XDG_DATA_HOME or ~/.local/share
std::filesystem::path runtimeDirectory();  // $XDG_RUNTIME_DIR or /tmp

}  // namespace platform
