/*
 * Talks to the privileged helper over its socket, opening one short connection per command. When
 * the helper's version reply does not match, installs it through pkexec. The asynchronous public
 * calls hand their blocking work to runInBackground, which counts running workers under mutex_ and
 * posts each result to the main run loop. The destructor waits for that count to reach zero, so no
 * detached worker outlives the object. Firewall commands succeed only on a one-element reply
 * holding 0.
 */
#include "sdk/vela/FirewallManager.hpp"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/Log.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/ipc/Connection.hpp"
#include "platform/ipc/HelperProtocol.hpp"
#include "sdk/vela/FirewallRules.hpp"

extern char** environ;

namespace vela {

using platform::Json;

namespace {
constexpr const char* kTag = "FirewallManager";

// A one-element reply holding the exit status 0.
bool isZeroStatus(const std::optional<Json>& reply) {
  // A reply of [0] passes. Replies of [1], ["0"] or [0, 0], or no reply at all, count as failure.
  return reply && reply->is_array() && reply->size() == 1 && (*reply)[0].is_number_integer() &&
         (*reply)[0].get<long long>() == 0;
}
}  // namespace

FirewallManager& FirewallManager::shared() {
  // Built once, on first use, from the bundle's values.
  static FirewallManager manager(defaultConfiguration());
  return manager;
}

FirewallManager::Configuration FirewallManager::defaultConfiguration() {
  Configuration configuration;
  auto& bundle = platform::Bundle::main();
  // The helper is named after the application: its identifier followed by
  // ".helpertool", unless the bundle names it.
  std::string helperId = "com.kestrova.vpn.helpertool";
  // A bundle value naming the helper wins. Next comes the application identifier with the suffix.
  // The literal is used only when neither value is a string.
  if (auto value = bundle.infoValue("Helper Bundle identifier"); value && value->is_string()) {
    helperId = value->get<std::string>();
  } else if (auto app = bundle.infoValue("CFBundleIdentifier"); app && app->is_string()) {
    helperId = app->get<std::string>() + ".helpertool";
  }
  configuration.socketPath = platform::ipc::helperSocketPathFor(helperId);
  // share/kestrova-vpn → libexec/kestrova-vpn, in the build tree as when installed.
  configuration.installScript =
      (bundle.directory() / ".." / ".." / "libexec" / "kestrova-vpn" / "install-helper")
          .lexically_normal()
          .string();
  return configuration;
}

FirewallManager::FirewallManager(Configuration configuration)
    : configuration_(std::move(configuration)) {}

FirewallManager::~FirewallManager() {
  std::unique_lock lock(mutex_);
  // Blocks until every worker thread has decremented running_, since each worker uses this object.
  idle_.wait(lock, [this] { return running_ == 0; });
}

std::optional<Json> FirewallManager::sendCommand(const std::vector<std::string>& arguments,
                                                 double timeoutSeconds) const {
  std::string error;
  auto connection = platform::ipc::Connection::connect(configuration_.socketPath, {}, &error);
  if (!connection) {
    platform::Log::tagged(kTag, "helper not reachable: " + error);
    return std::nullopt;
  }
  // While the call waits, log notifications from the helper are copied into this process's log.
  connection->setMessageHandler([](const std::string& method, const Json& params) {
    if (method == platform::ipc::kAppLogStdErr && params.is_string()) {
      platform::Log::tagged(kTag, params.get<std::string>());
    }
  });
  connection->resume();
  auto reply = connection->call(platform::ipc::kHelperConnectMethod,
                                platform::ipc::makeHelperRequestParams(arguments), timeoutSeconds);
  // The connection is invalidated whether or not a reply came, so no command leaves one open.
  connection->invalidate();
  if (!reply) {
    platform::Log::tagged(kTag, "no reply from the helper to " +
                                    (arguments.empty() ? std::string("(nothing)") : arguments[0]));
  }
  return reply;
}

bool FirewallManager::helperReadyNow() const {
  auto reply = sendCommand({"getVersion"}, configuration_.requestTimeoutSeconds);
  return reply && reply->is_array() && reply->size() == 1 && (*reply)[0].is_string() &&
         (*reply)[0].get<std::string>() == configuration_.expectedVersion;
}

bool FirewallManager::isHelperInstalled() const {
  struct stat st;
  // Only checks that a socket file exists at the configured path; the helper itself is not
  // contacted.
  return ::stat(configuration_.socketPath.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

bool FirewallManager::statusIsZero(const std::vector<std::string>& arguments) const {
  return isZeroStatus(sendCommand(arguments, configuration_.requestTimeoutSeconds));
}

bool FirewallManager::installHelperNow() {
  if (helperReadyNow()) return true;
  // An older helper steps aside first; its reply may never come, since
  // unloading ends it.
  if (isHelperInstalled()) sendCommand({"unloadAndInstallHelper"}, configuration_.requestTimeoutSeconds);

  // The unload reply above is ignored, and installation goes ahead either way.
  platform::Log::tagged(kTag, "installing the helper");
  std::vector<std::string> argv{configuration_.pkexec, configuration_.installScript};
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = -1;
  // Runs pkexec with the script path as its only argument and this process's environment.
  if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) {
    platform::Log::tagged(kTag, "cannot start " + argv[0]);
    return false;
  }
  // Wait for the end of the installation, or give up after the timeout.
  int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (pidfd >= 0) {
    pollfd p{pidfd, POLLIN, 0};
    int ready;
    do {
      // poll takes milliseconds, so the default 300 seconds becomes 300000. A restart after EINTR
      // starts the full timeout again.
      ready = ::poll(&p, 1, static_cast<int>(configuration_.installTimeoutSeconds * 1000));
    } while (ready < 0 && errno == EINTR);
    ::close(pidfd);
    // On timeout the child is sent SIGTERM. A child ended by that signal is not WIFEXITED, so the
    // check below counts it as failure.
    if (ready == 0) {
      ::kill(pid, SIGTERM);
      platform::Log::tagged(kTag, "the helper installation timed out");
    }
  }
  int status = 0;
  // Reaps the child on every path; the loop only retries waits that were interrupted.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    platform::Log::tagged(kTag, "the helper installation failed");
    return false;
  }
  // A successful script is not enough: the new helper must also answer with the expected version.
  return helperReadyNow();
}

void FirewallManager::runInBackground(std::function<bool()> work, Completion completion) {
  {
    std::lock_guard lock(mutex_);
    ++running_;
  }
  // The result is posted by value, so the completion can run on the main loop after this thread
  // has ended.
  std::thread([this, work = std::move(work), completion = std::move(completion)]() {
    bool result = work();
    if (completion) {
      platform::RunLoop::main().post([completion, result] { completion(result); });
    }
    // The count drops only after posting, so the destructor cannot return while a completion is
    // still being handed over.
    std::lock_guard lock(mutex_);
    --running_;
    idle_.notify_all();
  }).detach();
}

void FirewallManager::isHelperReady(Completion completion) {
  runInBackground([this] { return helperReadyNow(); }, std::move(completion));
}

void FirewallManager::installHelper(Completion completion) {
  runInBackground([this] { return installHelperNow(); }, std::move(completion));
}

bool FirewallManager::installHelper() { return installHelperNow(); }

void FirewallManager::enableFirewall(const std::string& ipAddress, const std::string& protocol,
                                     Completion completion) {
  std::string rules = makeKillSwitchRuleset(ipAddress, protocol);
  // The ruleset is built on the calling thread, copied into the worker, and sent as the second
  // command argument.
  runInBackground([this, rules] { return statusIsZero({"enableFirewall", rules}); },
                  std::move(completion));
}

void FirewallManager::disableFirewall(Completion completion) {
  runInBackground([this] { return statusIsZero({"disableFirewall"}); }, std::move(completion));
}

void FirewallManager::isAnyFirewallEnabled(Completion completion) {
  runInBackground([this] { return statusIsZero({"isAnyFirewallEnabled"}); }, std::move(completion));
}

}  // namespace vela
