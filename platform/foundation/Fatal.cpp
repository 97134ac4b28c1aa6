/*
 * Prints a fatal message to standard error and aborts the process.
 */
#include "platform/foundation/Fatal.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace platform {

void fatalError(std::string_view message) {
  std::fprintf(stderr, "Fatal error: %.*s\n", static_cast<int>(message.size()), message.data());
  // abort skips stdio flushing, so buffered output is written first.
  std::fflush(stdout);
  std::fflush(stderr);
  std::abort();
}

}  // namespace platform
