// The kill switch's rules loaded by the packet-filter tool into real
// nftables, inside a fresh network namespace so the host is never touched.
// Needs root and namespaces; skips where either is missing.
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "HelperTestSupport.hpp"
#include "helper/FirewallCommandRunner.hpp"
#include "sdk/vela/FirewallRules.hpp"

using namespace kestrova::test;

namespace {

constexpr int kSkip = 77;

int run(const std::vector<std::string>& argv, const std::string& outputFile = "") {
  int out = outputFile.empty() ? ::open("/dev/null", O_WRONLY) : ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int status = kestrova::helper::waitForProgram(kestrova::helper::spawnProgram(argv, -1, out, out));
  ::close(out);
  return status;
}

// Interfaces without a reader: what is sent through them is simply dropped,
// after the packet filter has let it pass.
// 0 when the datagram left, else the errno of the send (EPERM: dropped by
// the output hook).
int sendUdp(const char* address, int port) {
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  ::inet_pton(AF_INET, address, &to.sin_addr);
  ssize_t n = ::sendto(fd, "x", 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  int result = n == 1 ? 0 : errno;
  ::close(fd);
  return result;
}

// Runs in the child, inside the new namespace. Writes failures to `report`.
int checkKillSwitch(int report, const std::filesystem::path& dir) {
  int failures = 0;
  auto fail = [&](const std::string& what) {
    std::string line = what + "\n";
    [[maybe_unused]] auto n = ::write(report, line.data(), line.size());
    ++failures;
  };
  const std::vector<std::vector<std::string>> setup = {
      {"/usr/sbin/ip", "link", "set", "lo", "up"},
      {"/usr/sbin/ip", "tuntap", "add", "dev", "eth9", "mode", "tun"},
      {"/usr/sbin/ip", "addr", "add", "10.9.0.1/24", "dev", "eth9"},
      {"/usr/sbin/ip", "link", "set", "eth9", "up"},
      {"/usr/sbin/ip", "tuntap", "add", "dev", "tun7", "mode", "tun"},
      {"/usr/sbin/ip", "addr", "add", "10.8.0.1/24", "dev", "tun7"},
      {"/usr/sbin/ip", "link", "set", "tun7", "up"},
  };
  for (const auto& command : setup) {
    if (run(command) != 0) return kSkip;  // no tun devices here
  }
  if (sendUdp("10.9.0.3", 1194) != 0) return kSkip;

  const std::string pfctl = KESTROVA_PFCTL_BINARY;
  const std::string rules = (dir / "rules").string();
  writeText(rules, vela::makeKillSwitchRuleset("10.9.0.2", "UDP"));
  if (int status = run({pfctl, "-Fa", "-f", rules, "-e"}, (dir / "load").string()); status != 0) {
    fail("loading failed with " + std::to_string(status) + ": " + readText(dir / "load"));
    return 1;
  }
  run({pfctl, "-si"}, (dir / "status").string());
  if (readText(dir / "status").find("Status: Enabled") == std::string::npos) fail("-si does not say Enabled");
  run({pfctl, "-sr"}, (dir / "rules-shown").string());
  if (readText(dir / "rules-shown").find("10.9.0.2") == std::string::npos) fail("-sr does not show the server");

  struct Probe {
    const char* address;
    int port;
    bool passes;
  };
  const Probe probes[] = {
      {"10.9.0.3", 1194, false},  // another address
      {"10.9.0.2", 1194, true},   // the server on the protocol's port
      {"10.9.0.2", 5000, false},  // the server on another port
      {"10.8.0.9", 5000, true},   // through the tunnel
      {"127.0.0.1", 5000, true},  // loopback
  };
  for (const auto& p : probes) {
    int result = sendUdp(p.address, p.port);
    if (p.passes && result != 0) fail(std::string(p.address) + " should pass, got errno " + std::to_string(result));
    if (!p.passes && result != EPERM) fail(std::string(p.address) + " should be blocked, got " + std::to_string(result));
  }

  if (run({pfctl, "-d"}) != 0) fail("-d failed");
  if (sendUdp("10.9.0.3", 1194) != 0) fail("traffic still blocked after -d");
  run({pfctl, "-si"}, (dir / "status").string());
  if (readText(dir / "status").find("Status: Disabled") == std::string::npos) fail("-si does not say Disabled");
  return failures == 0 ? 0 : 1;
}

}  // namespace

TEST(KillSwitchNamespace, OnlyTheServerTheTunnelAndLoopbackGetThrough) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  for (const char* tool : {"/usr/sbin/nft", "/usr/sbin/ip"}) {
    if (::access(tool, X_OK) != 0) GTEST_SKIP() << tool << " missing";
  }
  TemporaryDirectory dir;
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    if (::unshare(CLONE_NEWNET) != 0) ::_exit(kSkip);
    ::_exit(checkKillSwitch(report[1], dir.path()));
  }
  ::close(report[1]);
  std::string failures;
  char buffer[512];
  ssize_t n;
  while ((n = ::read(report[0], buffer, sizeof buffer)) > 0) failures.append(buffer, n);
  ::close(report[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kSkip) GTEST_SKIP() << "network namespaces or tun devices not allowed here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << failures;
}
