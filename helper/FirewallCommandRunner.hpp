#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "helper/SerialQueue.hpp"

namespace kestrova::helper {

// The programs the helper runs and the files it names, all fixed when the
// helper is built.
struct FirewallPrograms {
  std::string packetFilter;  // pfctl-like: -d, -Fa -f FILE -e, -si, -sr
  std::string grep;
  std::string serviceControl;  // launchctl-like: unload JOB
  std::string anchorPath;      // where the rules text is written
  std::string jobPath;         // the argument of "unload"
};

// Runs the packet-filter, grep and service programs for the commands. No
// shell is ever involved: every program gets its arguments as separate
// elements, and the rules text only ever goes into the anchor file.
class FirewallCommandRunner {
 public:
  // Gets the program's exit status (the signal number when a signal ended
  // it), or -1 when the program could not be started.
  using Completion = std::function<void(int status)>;
  // A piece of a probe's packet-filter output, as it arrives.
  using Chunk = std::function<void(std::string_view piece)>;

  explicit FirewallCommandRunner(FirewallPrograms programs);
  ~FirewallCommandRunner();
  FirewallCommandRunner(const FirewallCommandRunner&) = delete;
  FirewallCommandRunner& operator=(const FirewallCommandRunner&) = delete;

  // Started from the task queue, not awaited; the completion runs on a
  // thread of its own when the program ends.
  void disablePacketFilter(Completion completion);
  void loadRules(Completion completion);
  void unloadHelperJob(Completion completion);
  // "-si" piped into grep "Status: Enabled", run on the task queue; the
  // completion gets grep's status there.
  void probeStatus(Chunk onChunk, Completion completion);
  // "-sr" piped into grep with the pattern as its only argument, run on the
  // calling thread.
  void probeRules(const std::string& pattern, Chunk onChunk, Completion completion);
  // Replaces the anchor file whole; an error text on failure.
  std::optional<std::string> writeFirewallRules(const std::string& rules);

  const FirewallPrograms& programs() const { return programs_; }

 private:
  void runSingle(std::vector<std::string> argv, Completion completion);
  int runPipeline(const std::vector<std::string>& producer, const std::vector<std::string>& filter,
                  const Chunk& onChunk);

  FirewallPrograms programs_;
  SerialQueue queue_{"com.vela.Helpertool"};
  std::mutex waitersMutex_;
  std::condition_variable waitersDone_;
  int activeWaiters_ = 0;
  bool stopping_ = false;
};

// Starts a program with its arguments (argv[0] is the path), its standard
// input and output on the given descriptors (-1: the helper's own). Returns
// the process id, or -1.
int spawnProgram(const std::vector<std::string>& argv, int stdinFd, int stdoutFd, int stderrFd = -1);
// Waits for the process and answers its status as FirewallCommandRunner does.
int waitForProgram(int pid);

}  // namespace kestrova::helper
