/*
 * Runs external programs with posix_spawn and never through a shell. Single commands are spawned
 * from the serial queue, and each is waited for on a detached thread. The destructor waits for
 * those threads by tracking a count under waitersMutex_. Probes join a producer and a filter with
 * two pipes. This process copies the producer's output into the filter and hands each piece to a
 * callback, then waits for both programs. The rules text is only written to the anchor file.
 */
#include "helper/FirewallCommandRunner.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/foundation/AtomicFile.hpp"
#include "platform/foundation/Log.hpp"

extern char** environ;

namespace kestrova::helper {

// Uses posix_spawn, not posix_spawnp, so argv[0] must be a full path and no PATH search happens. A
// descriptor of -1 leaves that stream as the helper's own. The child gets the helper's
// environment.
int spawnProgram(const std::vector<std::string>& argv, int stdinFd, int stdoutFd, int stderrFd) {
  if (argv.empty()) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdinFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdinFd, STDIN_FILENO);
  if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
  if (stderrFd >= 0) posix_spawn_file_actions_adddup2(&actions, stderrFd, STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // The helper ignores SIGPIPE; its programs must not inherit that.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // An empty mask with POSIX_SPAWN_SETSIGMASK starts the child with no blocked signals, whatever
  // the spawning thread had blocked.
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, argv[0].c_str(), &actions, &attributes, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // posix_spawn returns its error number directly, and any nonzero value is reported as -1.
  if (rc != 0) {
    platform::Log::line("cannot start " + argv[0]);
    return -1;
  }
  return pid;
}

int waitForProgram(int pid) {
  if (pid <= 0) return -1;
  int status = 0;
  // Retried on EINTR so a signal during the wait does not lose the child's status; any other
  // failure, such as a child already reaped, gives -1.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return WTERMSIG(status);
  return -1;
}

FirewallCommandRunner::FirewallCommandRunner(FirewallPrograms programs)
    : programs_(std::move(programs)) {
  // Writing into a pipe whose reader has gone must not end the helper.
  std::signal(SIGPIPE, SIG_IGN);
}

// Order matters. stopping_ is set first, so a queued runSingle task that starts later returns
// before spawning. stop() then drops pending tasks and joins the running one. Last, the wait lasts
// until every detached waiter thread, which uses this, has finished its completion.
FirewallCommandRunner::~FirewallCommandRunner() {
  {
    std::lock_guard lock(waitersMutex_);
    stopping_ = true;
  }
  queue_.stop();
  std::unique_lock lock(waitersMutex_);
  waitersDone_.wait(lock, [this] { return activeWaiters_ == 0; });
}

// The count is raised on the queue thread before the waiter thread exists, and lowered only after
// the completion returns, so the destructor cannot see zero while a completion still runs. A
// failed spawn gives pid -1, and the completion then receives -1.
void FirewallCommandRunner::runSingle(std::vector<std::string> argv, Completion completion) {
  queue_.async([this, argv = std::move(argv), completion = std::move(completion)]() {
    {
      std::lock_guard lock(waitersMutex_);
      if (stopping_) return;
      ++activeWaiters_;
    }
    int pid = spawnProgram(argv, -1, -1);
    std::thread([this, pid, completion]() {
      int status = waitForProgram(pid);
      completion(status);
      std::lock_guard lock(waitersMutex_);
      --activeWaiters_;
      waitersDone_.notify_all();
    }).detach();
  });
}

void FirewallCommandRunner::disablePacketFilter(Completion completion) {
  runSingle({programs_.packetFilter, "-d"}, std::move(completion));
}

void FirewallCommandRunner::loadRules(Completion completion) {
  runSingle({programs_.packetFilter, "-Fa", "-f", programs_.anchorPath, "-e"}, std::move(completion));
}

void FirewallCommandRunner::unloadHelperJob(Completion completion) {
  runSingle({programs_.serviceControl, "unload", programs_.jobPath}, std::move(completion));
}

void FirewallCommandRunner::probeStatus(Chunk onChunk, Completion completion) {
  queue_.async([this, onChunk = std::move(onChunk), completion = std::move(completion)]() {
    int status = runPipeline({programs_.packetFilter, "-si"}, {programs_.grep, "Status: Enabled"},
                             onChunk);
    completion(status);
  });
}

void FirewallCommandRunner::probeRules(const std::string& pattern, Chunk onChunk,
                                       Completion completion) {
  // "--" keeps a pattern that begins with "-" from being read as an option
  // of grep (e.g. "-f FILE"); the pattern stays one element.
  int status = runPipeline({programs_.packetFilter, "-sr"}, {programs_.grep, "--", pattern}, onChunk);
  completion(status);
}

// The chunks handed to onChunk are the producer's raw output, not the filter's. Returns the
// filter's status; the producer's status is waited for and dropped.
int FirewallCommandRunner::runPipeline(const std::vector<std::string>& producer,
                                       const std::vector<std::string>& filter,
                                       const Chunk& onChunk) {
  int fromProducer[2];
  int toFilter[2];
  // O_CLOEXEC keeps these ends out of every spawned program except where dup2 puts one on a
  // standard stream, since a dup2 copy has no close-on-exec; a stray copy of a write end would
  // hold off end-of-file.
  if (::pipe2(fromProducer, O_CLOEXEC) != 0) return -1;
  if (::pipe2(toFilter, O_CLOEXEC) != 0) {
    ::close(fromProducer[0]);
    ::close(fromProducer[1]);
    return -1;
  }
  // The parent's write end is closed at once so read returns 0 when the producer exits. If the
  // producer never started, the first read already sees end-of-file and the filter gets empty
  // input.
  int producerPid = spawnProgram(producer, -1, fromProducer[1]);
  ::close(fromProducer[1]);
  // With this end closed the filter is the only reader, so once it exits a write fails with EPIPE
  // (SIGPIPE is ignored) instead of blocking.
  int filterPid = spawnProgram(filter, toFilter[0], -1);
  ::close(toFilter[0]);

  // Everything the producer writes reaches the filter, however large.
  bool filterOpen = filterPid > 0;
  char buffer[16 * 1024];
  for (;;) {
    ssize_t n = ::read(fromProducer[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // A read error other than EINTR ends the loop just as end-of-file does.
    if (n <= 0) break;
    std::string_view piece(buffer, static_cast<std::size_t>(n));
    const char* data = piece.data();
    std::size_t left = piece.size();
    while (filterOpen && left > 0) {
      ssize_t written = ::write(toFilter[1], data, left);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) {
        filterOpen = false;  // the filter stopped reading; keep draining
        break;
      }
      data += written;
      left -= static_cast<std::size_t>(written);
    }
    if (onChunk) onChunk(piece);
  }
  ::close(toFilter[1]);
  ::close(fromProducer[0]);
  // The filter sees end-of-file only because toFilter[1] was closed just before; waiting earlier
  // would block on a filter still reading.
  waitForProgram(producerPid);
  return waitForProgram(filterPid);
}

std::optional<std::string> FirewallCommandRunner::writeFirewallRules(const std::string& rules) {
  return platform::writeFileAtomically(programs_.anchorPath, rules,
                                       platform::AtomicWriteOptions{0644, true});
}

}  // namespace kestrova::helper
