/*
 * Runs `dbus-daemon --session --fork` through popen, reads the address and pid it prints on
 * stdout, exports the address as DBUS_SESSION_BUS_ADDRESS for this process and its children, and
 * sends the daemon SIGTERM on destruction.
 */
#include "tests/integration/launcher/PrivateSessionBus.hpp"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace kestrova::test {

bool PrivateSessionBus::start() {
  // --fork returns once the daemon listens, after printing where and who.
  FILE* out =
      ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null", "r");
  if (!out) {
    error_ = "cannot run dbus-daemon";
    return false;
  }
  char line[1024];
  std::string address, pid;
  // The first line printed is the address and the second the pid, both on stdout because of =1.
  if (std::fgets(line, sizeof line, out)) address = line;
  if (std::fgets(line, sizeof line, out)) pid = line;
  int status = ::pclose(out);
  while (!address.empty() && (address.back() == '\n' || address.back() == '\r')) address.pop_back();
  // A non-zero exit from the forking parent or a missing line both count as failure, leaving pid_
  // at -1.
  if (status != 0 || address.empty() || pid.empty()) {
    error_ = "dbus-daemon did not start";
    return false;
  }
  pid_ = static_cast<pid_t>(std::stol(pid));
  address_ = address;
  ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
  return true;
}

PrivateSessionBus::~PrivateSessionBus() {
  // pid_ is positive only after a successful start().
  if (pid_ > 0) ::kill(pid_, SIGTERM);
}

}  // namespace kestrova::test
