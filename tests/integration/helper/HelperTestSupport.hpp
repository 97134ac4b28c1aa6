/*
 * Shared fixtures for the helper tests. StandIns writes small bash programs into a temporary
 * folder; each run appends its argv to a `calls` file there, and tests steer the programs by
 * writing `status`, `rules` and `exit…` files beside them. InProcessHelper builds a helper::Helper
 * from StandIns::programs(), binds its socket in a second temporary folder and runs a PollRunLoop
 * on its own thread. TestClient connects to that socket, keeps string log messages in an Inbox and
 * sends command lists. Create a StandIns before the InProcessHelper that uses its programs.
 */
#pragma once

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "helper/Helper.hpp"
#include "platform/foundation/PollRunLoop.hpp"
#include "platform/ipc/Connection.hpp"
#include "platform/ipc/HelperProtocol.hpp"
#include "tests/support/TestEnvironment.hpp"
#include "tests/support/Waiting.hpp"

namespace kestrova::test {

// Returns the file's bytes unchanged. A missing file gives an empty string, which calls() relies
// on before anything has run.
inline std::string readText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The inner block closes the stream, so the text is flushed before permissions change. With
// `executable` the mode becomes 0750 (owner all, group read and execute).
inline void writeText(const std::filesystem::path& path, const std::string& text, bool executable = false) {
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
  }
  if (executable) {
    std::filesystem::permissions(path, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                           std::filesystem::perms::group_exec);
  }
}

// Stand-ins for the packet-filter, grep and service programs: each records
// its argv (tab-separated, one call per line) in `calls`; grep also keeps
// its standard input. The packet-filter stand-in prints `status` for -si and
// `rules` for -sr, and exits with the number in `exit<first argument>`.
class StandIns {
 public:
  // Every program shares the `record` prefix. `d` is the script's own folder, so all state sits
  // next to the scripts. The line is the program's basename followed by each argument after a tab.
  StandIns() {
    const std::string record =
        "d=\"$(dirname \"$0\")\"\n"
        // One write per call, so concurrent programs never interleave.
        "line=\"$(basename \"$0\")\"; for a in \"$@\"; do line+=$'\\t'\"$a\"; done\n"
        "printf '%s\\n' \"$line\" >> \"$d/calls\"\n";
    // The exit file is chosen by the first argument: setExit("-Fa", 3) writes `exit-Fa` containing
    // 3, so only `pfctl -Fa …` exits 3. Every other call exits 0.
    writeText(path("pfctl"),
              "#!/bin/bash\n" + record +
                  "case \"$1\" in\n"
                  "  -si) cat \"$d/status\" 2>/dev/null || echo 'Status: Disabled';;\n"
                  "  -sr) cat \"$d/rules\" 2>/dev/null;;\n"
                  "esac\n"
                  "[ -f \"$d/exit$1\" ] && exit \"$(cat \"$d/exit$1\")\"\n"
                  "exit 0\n",
              true);
    writeText(path("launchctl"),
              "#!/bin/bash\n" + record + "[ -f \"$d/exit$1\" ] && exit \"$(cat \"$d/exit$1\")\"\nexit 0\n", true);
    // grep saves its standard input as `grep.stdin.<pid>` and then execs /usr/bin/grep on that
    // copy. Its exit status and matching are therefore those of the real grep.
    writeText(path("grep"),
              "#!/bin/bash\n" + record +
                  "cat > \"$d/grep.stdin.$$\"\n"
                  "exec /usr/bin/grep \"$@\" < \"$d/grep.stdin.$$\"\n",
              true);
  }

  std::filesystem::path path(const std::string& name) const { return dir_.path() / name; }
  // One entry per recorded run, in the order they were appended to `calls`.
  std::vector<std::string> calls() const {
    std::vector<std::string> lines;
    std::istringstream in(readText(path("calls")));
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
  }
  // Splits each recorded line at its tabs. For example, "pfctl\t-Fa\t-f\t/x\t-e" becomes {"pfctl",
  // "-Fa", "-f", "/x", "-e"}, whose first element is the program's basename.
  std::vector<std::vector<std::string>> callArgs() const {
    std::vector<std::vector<std::string>> all;
    for (const auto& line : calls()) {
      std::vector<std::string> fields;
      std::size_t start = 0;
      for (;;) {
        auto tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
      }
      all.push_back(fields);
    }
    return all;
  }
  // Collects every saved grep input, one per grep run, in directory order. rfind(prefix, 0) == 0
  // tests for a filename prefix.
  std::vector<std::string> grepInputs() const {
    std::vector<std::string> inputs;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      if (entry.path().filename().string().rfind("grep.stdin.", 0) == 0) inputs.push_back(readText(entry.path()));
    }
    return inputs;
  }
  void setEnabled(bool enabled) {
    writeText(path("status"), std::string("No ALTQ support in kernel\nStatus: ") +
                                  (enabled ? "Enabled" : "Disabled") + " for 0 days 00:01:02\n");
  }
  void setRules(const std::string& rules) { writeText(path("rules"), rules); }
  void setExit(const std::string& firstArgument, int code) {
    writeText(path("exit" + firstArgument), std::to_string(code));
  }

  // The three program paths point into this object's folder. jobPath is the argument the
  // service-control program receives for unloadAndInstallHelper.
  helper::FirewallPrograms programs() const {
    helper::FirewallPrograms p;
    p.packetFilter = path("pfctl").string();
    p.grep = path("grep").string();
    p.serviceControl = path("launchctl").string();
    p.jobPath = "/etc/systemd/system/test.helper.socket";
    return p;
  }

 private:
  TemporaryDirectory dir_;
};

// KestrovaHelper's object in this process, serving a socket in a temporary
// folder from a poll loop on a thread of its own.
class InProcessHelper {
 public:
  // The listener is bound and the Helper resumed before the loop thread starts, so the socket
  // accepts callers as soon as construction returns.
  explicit InProcessHelper(helper::FirewallPrograms programs, helper::Helper::Admission admission = nullptr,
                           std::string anchorPrefix = "") {
    socketPath_ = (dir_.path() / "helper.socket").string();
    helper::HelperConfiguration configuration;
    configuration.info = platform::Json{{"CFBundleIdentifier", "test.helper"},
                                        {"CFBundleShortVersionString", "1.0.0"}};
    configuration.programs = std::move(programs);
    // When no prefix is given, the anchor lives in this object's own folder. The helper appends
    // the bundle identifier to the prefix, giving ".../com.iks.rules.test.helper".
    configuration.anchorPrefix = anchorPrefix.empty() ? (dir_.path() / "com.iks.rules.").string() : anchorPrefix;
    std::string error;
    auto listener = platform::ipc::Listener::bindPath(socketPath_, 0666, &error);
    helper_ = std::make_unique<helper::Helper>(std::move(configuration), std::move(listener), loop_,
                                               std::move(admission));
    helper_->resume();
    thread_ = std::thread([this] { loop_.run(); });
  }
  // The loop is stopped and its thread joined before the Helper is destroyed, so the loop thread
  // never touches a Helper that has already been freed.
  ~InProcessHelper() {
    loop_.stop();
    thread_.join();
    helper_.reset();
  }

  helper::Helper& helper() { return *helper_; }
  const std::string& socketPath() const { return socketPath_; }
  platform::PollRunLoop& loop() { return loop_; }

 private:
  TemporaryDirectory dir_;
  std::string socketPath_;
  platform::PollRunLoop loop_;
  std::unique_ptr<helper::Helper> helper_;
  std::thread thread_;
};

// A caller in this process that exports AppProtocol and keeps its log lines.
class TestClient {
 public:
  // If connect fails, connection_ stays null and no handlers are set; connected() reports this.
  explicit TestClient(const std::string& socketPath) {
    connection_ = platform::ipc::Connection::connect(socketPath, {});
    if (!connection_) return;
    connection_->setMessageHandler([this](const std::string& method, const platform::Json& params) {
      // Only string messages sent under kAppLogStdErr are kept; other one-way messages are
      // dropped.
      if (method == platform::ipc::kAppLogStdErr && params.is_string()) logs_.push(params.get<std::string>());
    });
    // Each close is pushed once into closed_, which is what waitClosed waits on.
    connection_->setCloseHandler([this] { closed_.push(true); });
    connection_->resume();
  }
  bool connected() const { return connection_ != nullptr; }
  std::optional<platform::Json> send(const std::vector<std::string>& arguments, double timeout = 10.0) {
    return connection_->call(platform::ipc::kHelperConnectMethod,
                             platform::ipc::makeHelperRequestParams(arguments), timeout);
  }
  std::optional<platform::Json> sendParams(const platform::Json& params, double timeout = 10.0) {
    return connection_->call(platform::ipc::kHelperConnectMethod, params, timeout);
  }
  void close() { connection_->invalidate(); }
  bool waitClosed(double seconds = 10.0) { return closed_.pop(seconds).has_value(); }
  std::vector<std::string> logs() { return logs_.drain(); }
  Inbox<std::string>& logInbox() { return logs_; }
  platform::ipc::Connection& connection() { return *connection_; }

 private:
  std::shared_ptr<platform::ipc::Connection> connection_;
  Inbox<std::string> logs_;
  Inbox<bool> closed_;
};

// Admission that accepts every peer regardless of its credentials.
inline helper::Helper::Admission admitEveryone() {
  return [](const platform::ipc::PeerCredentials&) { return true; };
}

}  // namespace kestrova::test
