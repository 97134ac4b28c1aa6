// The built KestrovaHelper program, started the way systemd starts it: by
// socket activation, with the listening socket as descriptor 3.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "HelperTestSupport.hpp"

using namespace kestrova::test;

namespace {

// The child's pid (-1 until fork returns) and the file holding its stdout and stderr.
struct Started {
  pid_t pid = -1;
  std::filesystem::path output;
};

// The parent creates the listening socket; the child redirects stdout and stderr to `output`,
// places the socket at descriptor 3, sets LISTEN_PID and LISTEN_FDS and execs the helper. Exit 127
// means the exec failed.
Started startActivated(const std::string& socketPath, const std::filesystem::path& output) {
  std::string error;
  auto listening = platform::ipc::listenOnPath(socketPath, 0666, &error);
  EXPECT_TRUE(listening.valid()) << error;
  Started started;
  started.output = output;
  pid_t pid = ::fork();
  if (pid == 0) {
    int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(out, 1);
    ::dup2(out, 2);
    if (listening.get() == 3) {
      ::fcntl(3, F_SETFD, 0);  // dup2 onto itself would keep close-on-exec
    } else {
      ::dup2(listening.get(), 3);
    }
    // exec keeps the process id, so the pid taken before execl is the helper's own, as LISTEN_PID
    // requires.
    std::string pidText = std::to_string(::getpid());
    ::setenv("LISTEN_PID", pidText.c_str(), 1);
    ::setenv("LISTEN_FDS", "1", 1);
    ::execl(KESTROVA_HELPER_BINARY, KESTROVA_HELPER_BINARY, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  started.pid = pid;
  return started;
}

// Runs the caller program for getVersion with its stdout discarded. It returns the caller's exit
// status (0 reply, 3 none, 2 unreachable) or -1 if a signal killed it.
int runCaller(const std::string& socket) {
  pid_t pid = ::fork();
  if (pid == 0) {
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::execl(KESTROVA_TEST_CALLER, KESTROVA_TEST_CALLER, socket.c_str(), "getVersion", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(HelperProcess, ServesASignedCallerAndEndsAfterItsLastConnection) {
  TemporaryDirectory dir;
  std::string socket = (dir.path() / "helper.socket").string();
  Started helper = startActivated(socket, dir.path() / "output");
  ASSERT_GT(helper.pid, 0);

  EXPECT_EQ(runCaller(socket), 0);

  // The caller has gone: the helper ends by itself, with status 0.
  int status = -1;
  // Polls with WNOHANG for up to 15 s. On timeout the helper is killed and reaped, so no process
  // outlives the test.
  bool ended = waitUntil([&] { return ::waitpid(helper.pid, &status, WNOHANG) == helper.pid; }, 15.0);
  if (!ended) {
    ::kill(helper.pid, SIGKILL);
    ::waitpid(helper.pid, &status, 0);
  }
  ASSERT_TRUE(ended) << readText(helper.output);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::string output = readText(helper.output);
  // Lines the helper prints while starting, accepting and validating the connection.
  for (const char* line : {"@Helper Init", "@Helper run", "@Helper listener(_ listener: NSXPCListener",
                           "@Helper self.isValid(connection YES", "@Helper Main Running"}) {
    EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
  }
}

TEST(HelperProcess, KeepsRunningAfterARefusedCaller) {
  TemporaryDirectory dir;
  std::string socket = (dir.path() / "helper.socket").string();
  Started helper = startActivated(socket, dir.path() / "output");
  ASSERT_GT(helper.pid, 0);

  pid_t pid = ::fork();
  if (pid == 0) {
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::execl(KESTROVA_TEST_CALLER_OTHER, KESTROVA_TEST_CALLER_OTHER, socket.c_str(), "getVersion",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int callerStatus = 0;
  ::waitpid(pid, &callerStatus, 0);
  // The other caller gets no reply and exits 3.
  EXPECT_EQ(WEXITSTATUS(callerStatus), 3);
  // Waits until the helper has logged its refusal before checking that it is still alive.
  ASSERT_TRUE(waitUntil([&] {
    return readText(helper.output).find("@Helper self.isValid(connection false") != std::string::npos;
  }));
  // Still there, and still serving the next caller.
  EXPECT_EQ(::waitpid(helper.pid, nullptr, WNOHANG), 0);
  EXPECT_EQ(runCaller(socket), 0);
  int status = -1;
  EXPECT_TRUE(waitUntil([&] { return ::waitpid(helper.pid, &status, WNOHANG) == helper.pid; }, 15.0));
}
