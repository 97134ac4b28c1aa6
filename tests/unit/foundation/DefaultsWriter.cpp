// Writes numbered values into a defaults file forever, reporting each
// completed write on standard output; the crash test kills it mid-way.
#include <cstdio>
#include <string>

#include "platform/foundation/UserDefaults.hpp"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  platform::UserDefaults defaults(argv[1]);
  for (long i = 0;; ++i) {
    defaults.setInteger("k" + std::to_string(i), i);
    std::printf("%ld\n", i);
    std::fflush(stdout);
  }
}
