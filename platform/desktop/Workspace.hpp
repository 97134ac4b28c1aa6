#pragma once

#include <filesystem>

namespace platform::desktop {

// Starts the program at `executable` on its own, detached from this process
// (it outlives us and is never our zombie). False when it could not be
// started.
bool launchApplication(const std::filesystem::path& executable);

}  // namespace platform::desktop
