// kestrova-pfctl: the helper's packet-filter program on nftables. It accepts
// exactly the argument forms the helper uses and keeps every rule inside one
// table of its own, so the rest of the system's firewall is never touched:
//   -d                switch the kill switch off (remove the table)
//   -Fa -f FILE -e    replace the table with the one in FILE, atomically
//   -si               "Status: Enabled" or "Status: Disabled"
//   -sr               the loaded rules
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "helper/FirewallCommandRunner.hpp"
#include "helper/tools/RulesetCheck.hpp"
#include "platform/foundation/AtomicFile.hpp"
#include "platform/ipc/HelperProtocol.hpp"

using kestrova::helper::checkAnchorRuleset;
using kestrova::helper::spawnProgram;
using kestrova::helper::waitForProgram;

namespace {

const std::string kNft = KESTROVA_NFT_PATH;
const std::string kTable = platform::ipc::kKillSwitchTable;

int devNull() { return ::open("/dev/null", O_RDWR | O_CLOEXEC); }

int runNft(const std::vector<std::string>& arguments, int stdoutFd = -1, int stderrFd = -1) {
  std::vector<std::string> argv{kNft};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return waitForProgram(spawnProgram(argv, -1, stdoutFd, stderrFd));
}

// Feeds a script to `nft -f -`; nft applies it as one transaction.
int runNftScript(const std::string& script) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return 1;
  int pid = spawnProgram({kNft, "-f", "-"}, fds[0], -1);
  ::close(fds[0]);
  const char* data = script.data();
  std::size_t left = script.size();
  while (pid > 0 && left > 0) {
    ssize_t n = ::write(fds[1], data, left);
    if (n <= 0) break;
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  ::close(fds[1]);
  int status = waitForProgram(pid);
  return status < 0 ? 1 : status;
}

bool tableLoaded() {
  int null = devNull();
  int status = runNft({"list", "table", "inet", kTable}, null, null);
  if (null >= 0) ::close(null);
  return status == 0;
}

// Creating the table first makes the deletion succeed whether or not it was there.
std::string dropTableScript() { return "table inet " + kTable + "\ndelete table inet " + kTable + "\n"; }

int disable() {
  int status = runNftScript(dropTableScript());
  if (status == 0) std::fputs("pf disabled\n", stderr);
  return status;
}

int load(const std::string& file) {
  auto rules = platform::readFile(file);
  if (!rules) {
    std::fprintf(stderr, "pfctl: cannot read %s\n", file.c_str());
    return 1;
  }
  if (auto problem = checkAnchorRuleset(*rules, kTable)) {
    std::fprintf(stderr, "pfctl: %s: %s\n", file.c_str(), problem->c_str());
    return 1;
  }
  // Flush, load and enable in one transaction: there is no moment without rules.
  int status = runNftScript(dropTableScript() + "table inet " + kTable + "\n" + *rules + "\n");
  if (status == 0) std::fputs("pf enabled\n", stderr);
  return status;
}

int showStatus() {
  std::printf("Status: %s\n", tableLoaded() ? "Enabled" : "Disabled");
  std::fflush(stdout);
  return 0;
}

int showRules() {
  if (!tableLoaded()) return 0;
  std::fflush(stdout);
  return runNft({"list", "table", "inet", kTable});
}

int usage() {
  std::fputs("usage: kestrova-pfctl -d | -Fa -f FILE -e | -si | -sr\n", stderr);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args == std::vector<std::string>{"-d"}) return disable();
  if (args.size() == 4 && args[0] == "-Fa" && args[1] == "-f" && args[3] == "-e") return load(args[2]);
  if (args == std::vector<std::string>{"-si"}) return showStatus();
  if (args == std::vector<std::string>{"-sr"}) return showRules();
  return usage();
}
