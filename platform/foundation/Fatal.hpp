#pragma once

#include <string_view>

namespace platform {

// Stops the program: for broken build contracts only (a missing mandatory
// configuration key, a missing bundled resource).
[[noreturn]] void fatalError(std::string_view message);

}  // namespace platform
