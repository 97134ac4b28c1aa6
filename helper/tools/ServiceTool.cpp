// kestrova-servicectl: the helper's service program on systemd. It accepts
// one form, `unload JOB`, where JOB is the helper's own socket unit file, and
// stops and disables the helper's units so a new helper can be installed.
#include <cstdio>
#include <string>
#include <vector>

#include "helper/FirewallCommandRunner.hpp"

using kestrova::helper::spawnProgram;
using kestrova::helper::waitForProgram;

namespace {

int systemctl(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), KESTROVA_SYSTEMCTL_PATH);
  int status = waitForProgram(spawnProgram(arguments, -1, -1));
  return status < 0 ? 1 : status;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const std::string job = KESTROVA_HELPER_JOB;
  if (args.size() != 2 || args[0] != "unload" || args[1] != job) {
    std::fprintf(stderr, "usage: kestrova-servicectl unload %s\n", job.c_str());
    return 1;
  }
  const std::string unit = KESTROVA_HELPER_ID;
  // Disable first: stopping the service ends the helper that started us.
  int disabled = systemctl({"disable", "--now", unit + ".socket"});
  int stopped = systemctl({"stop", unit + ".service"});
  return disabled != 0 ? disabled : stopped;
}
