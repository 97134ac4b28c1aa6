// Admission of callers by signature. This test program is itself signed with
// the build's certificate, so the helper object inside it has the same chain
// as the build's callers.
#include <filesystem>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <csignal>
#include <fcntl.h>
#include <syslog.h>

#include "HelperTestSupport.hpp"
#include "helper/CodesignCheck.hpp"
#include "helper/HelperLog.hpp"
#include "platform/foundation/Log.hpp"

// Gives runCaller the parent's environment to copy into the spawned caller.
extern char** environ;

using namespace kestrova::test;
namespace fs = std::filesystem;

namespace {

// status is -1 when the spawn fails or the caller does not exit normally. output is whatever the
// caller wrote to stdout.
struct CallerRun {
  int status = -1;
  std::string output;
};

// Runs a caller program with `getVersion` against the socket.
CallerRun runCaller(const fs::path& program, const std::string& socket,
                    const std::vector<std::string>& extraEnvironment = {}) {
  TemporaryDirectory out;
  fs::path outputFile = out.path() / "output";
  // The caller takes the socket path and then the command to send.
  std::vector<std::string> argv{program.string(), socket, "getVersion"};
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    // Inherited LD_ variables are dropped, so only those in extraEnvironment reach the caller. The
    // LD_PRELOAD and LD_LIBRARY_PATH refusal cases depend on this.
    if (entry.rfind("LD_", 0) == 0) continue;
    env.push_back(entry);
  }
  env.insert(env.end(), extraEnvironment.begin(), extraEnvironment.end());
  std::vector<char*> args, envp;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's stdout goes to a file in a temporary directory, which is read back after waitpid.
  posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid;
  CallerRun run;
  // posix_spawn does not search PATH, so program must be a path. The pointers in args and envp
  // point into argv and env, which outlive the child.
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  run.output = readText(outputFile);
  return run;
}

// A copy of the signed caller with its signature; `mutate` may change it.
fs::path copyCaller(const TemporaryDirectory& dir, const std::string& name, bool withSignature) {
  fs::path copy = dir.path() / name;
  fs::copy_file(KESTROVA_TEST_CALLER, copy);
  // With withSignature the detached ".sig" file is copied alongside; without it the copy is
  // unsigned.
  if (withSignature) fs::copy_file(std::string(KESTROVA_TEST_CALLER) + ".sig", copy.string() + ".sig");
  return copy;
}

// Captures system-log lines through the helper's sink under a mutex, since the helper may log from
// other threads. TearDown removes the sink before the vector it writes to is destroyed.
class Admission : public ::testing::Test {
 protected:
  void SetUp() override {
    kestrova::helper::setSystemLogSink([this](int priority, std::string_view text) {
      std::lock_guard lock(mutex);
      systemLog.push_back({priority, std::string(text)});
    });
  }
  void TearDown() override { kestrova::helper::setSystemLogSink({}); }

  // True when some entry has exactly this priority and its text begins with prefix.
  bool systemLogHas(int priority, const std::string& prefix) {
    std::lock_guard lock(mutex);
    for (auto& [p, text] : systemLog) {
      if (p == priority && text.rfind(prefix, 0) == 0) return true;
    }
    return false;
  }
  std::string systemLogText() {
    std::lock_guard lock(mutex);
    std::string all;
    for (auto& entry : systemLog) all += entry.second + "\n";
    return all;
  }

  std::mutex mutex;
  std::vector<std::pair<int, std::string>> systemLog;
  StandIns standIns;
  TemporaryDirectory callers;
};

}  // namespace

TEST_F(Admission, CallersSignedLikeTheHelperAreAdmittedOthersRefused) {
  fs::path unsigned_ = copyCaller(callers, "unsigned-caller", false);
  fs::path tampered = copyCaller(callers, "tampered-caller", true);
  {
    // Overwrites the byte 16 bytes before the end of the copy, so its contents no longer match its
    // signature.
    std::fstream f(tampered, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(-16, std::ios::end);
    f.put('\x5a');
  }
  // Leaves the owner with read, write and execute, and group and others with nothing.
  fs::permissions(tampered, fs::perms::owner_all);

  struct Case {
    const char* name;
    fs::path program;
    std::vector<std::string> environment;
    bool admitted;
    // Part of the system-log text of a failed check; a chain that merely
    // differs is refused without one.
    std::string reason;
  };
  // A reason of "-" marks a refusal with no failed-check log line, unlike the empty reason of the
  // admitted case.
  const Case cases[] = {
      {"signed with the build's certificate", KESTROVA_TEST_CALLER, {}, true, ""},
      {"unsigned", unsigned_, {}, false, "not signed"},
      {"signed with another certificate", KESTROVA_TEST_CALLER_OTHER, {}, false, "-"},
      {"changed after signing", tampered, {}, false, "does not match"},
      {"LD_PRELOAD set", KESTROVA_TEST_CALLER, {"LD_PRELOAD=" KESTROVA_HARMLESS_LIBRARY}, false, "LD_PRELOAD"},
      {"LD_LIBRARY_PATH set", KESTROVA_TEST_CALLER, {"LD_LIBRARY_PATH=/nonexistent"}, false, "LD_LIBRARY_PATH"},
  };
  // No admission override here, unlike the firewall tests, so the real signature check decides.
  InProcessHelper helper(standIns.programs());  // the real admission check
  for (const auto& c : cases) {
    {
      // Cleared for each case so the checks below see only this caller's lines.
      std::lock_guard lock(mutex);
      systemLog.clear();
    }
    platform::LogCapture printed;
    CallerRun run = runCaller(c.program, helper.socketPath(), c.environment);
    if (c.admitted) {
      EXPECT_EQ(run.status, 0) << c.name << "\n" << run.output;
      EXPECT_NE(run.output.find("reply [\"1.0.0\"]"), std::string::npos) << c.name;
      EXPECT_TRUE(printed.contains("@Helper self.isValid(connection YES")) << c.name;
      EXPECT_TRUE(systemLogHas(LOG_INFO, "@Helper self.isValid(connection YES")) << c.name;
    } else {
      // A refused caller exits with status 3.
      EXPECT_EQ(run.status, 3) << c.name << "\n" << run.output;
      ASSERT_TRUE(waitUntil([&] { return printed.contains("@Helper self.isValid(connection false"); }))
          << c.name;
      // Only a failed check prints and logs "Code signing check failed"; a caller signed with a
      // different chain is refused without that line.
      bool checkFailed = c.reason != "-";
      EXPECT_EQ(printed.contains("Code signing check failed with error"), checkFailed) << c.name;
      EXPECT_EQ(systemLogHas(LOG_INFO, "@Helper Code signing check failed with error"), checkFailed) << c.name;
      EXPECT_EQ(systemLogHas(LOG_ERR, "Code signing check failed with error: "), checkFailed) << c.name;
      if (checkFailed) {
        EXPECT_NE(systemLogText().find(c.reason), std::string::npos) << c.name << "\n" << systemLogText();
      }
    }
  }
  // Refused callers never entered the list.
  EXPECT_TRUE(waitUntil([&] { return helper.helper().connectionCount() == 0; }));
}

// The trace holds the helper's own static-code check, then the caller looked up by PID, and each
// is followed by the same seven steps.
TEST_F(Admission, TraceLinesOfOneAdmissionComeInOrder) {
  InProcessHelper helper(standIns.programs());
  platform::LogCapture printed;
  ASSERT_EQ(runCaller(KESTROVA_TEST_CALLER, helper.socketPath()).status, 0);
  std::vector<std::string> trace;
  for (const auto& line : printed.lines()) {
    if (line.rfind("@CODESIGN ", 0) == 0) trace.push_back(line);
  }
  const std::vector<std::string> half = {
      "@CODESIGN executeSecFunction", "@CODESIGN executeSecFunction",
      "@CODESIGN codeSigningCertificates(forStaticCode ", "@CODESIGN secCodeInfo(forStaticCode ",
      "@CODESIGN isValid secStaticCode", "@CODESIGN executeSecFunction", "@CODESIGN executeSecFunction"};
  std::vector<std::string> expected{"@CODESIGN secStaticCodeSelf"};
  expected.insert(expected.end(), half.begin(), half.end());
  expected.push_back("@CODESIGN secStaticCode forPID");
  expected.insert(expected.end(), half.begin(), half.end());
  EXPECT_EQ(trace, expected);
}

TEST(ProcessTrust, TracedOrMissingProcessesAreNotTrusted) {
  // The test's own process is trusted. A PID far above any normal range counts as missing and
  // yields a reason.
  EXPECT_FALSE(kestrova::helper::untrustedProcessReason(::getpid()));
  EXPECT_TRUE(kestrova::helper::untrustedProcessReason(0x7ffffff0));

  // The child asks to be traced and then waits. The parent polls until the traced reason appears,
  // and then kills and reaps the child.
  pid_t child = ::fork();
  if (child == 0) {
    ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    for (;;) ::pause();
  }
  ASSERT_GT(child, 0);
  EXPECT_TRUE(waitUntil([&] {
    auto reason = kestrova::helper::untrustedProcessReason(child);
    return reason && *reason == "the caller is being traced";
  }));
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}
