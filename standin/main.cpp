// kestrova-standin: the service stand-in as a program, for the demo.
//   kestrova-standin [--address A] [--port N] [--seed FILE] [--cert FILE --key FILE]
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>

#include <unistd.h>

#include "standin/StandinServer.hpp"

namespace {

// Set only by onSignal and polled by main's wait loop. Being volatile sig_atomic_t keeps the write
// from a signal handler well defined.
volatile std::sig_atomic_t stopRequested = 0;
void onSignal(int) { stopRequested = 1; }

// Any unknown flag, or a flag given without its value, ends the program with this message and exit
// status 2.
int usage() {
  std::cerr << "usage: kestrova-standin [--address A] [--port N] [--seed FILE] "
               "[--cert FILE --key FILE]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  kestrova::standin::ServerOptions options;
  std::string seed = KESTROVA_STANDIN_SEED;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Takes the following argument and moves i past it. When the flag is last it yields null, and
    // the branch falls through to usage.
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* value = nullptr;
    if (arg == "--address" && (value = next())) {
      options.address = value;
    } else if (arg == "--port" && (value = next())) {
      // atoi gives 0 for text that is not a number, so "--port abc" means any free port rather
      // than an error.
      options.port = std::atoi(value);
      if (options.port < 0 || options.port > 65535) return usage();
    } else if (arg == "--seed" && (value = next())) {
      seed = value;
    } else if (arg == "--cert" && (value = next())) {
      options.certificateFile = value;
    } else if (arg == "--key" && (value = next())) {
      options.keyFile = value;
    } else {
      return usage();
    }
  }
  kestrova::standin::StandinServer server(options);
  std::string error;
  if (!server.loadSeed(seed, &error)) {
    std::cerr << "[standin] " << error << "\n";
    return 1;
  }
  if (!server.start()) {
    std::cerr << "[standin] cannot listen on " << options.address << ":" << options.port << "\n";
    return 1;
  }
  std::cout << "[standin] listening on https://" << server.hostWithPort() << std::endl;
  // Handlers go in after start succeeds. pause returns when a signal arrives, and the loop then
  // rechecks the flag before stopping the server.
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  while (!stopRequested) pause();
  server.stop();
  return 0;
}
