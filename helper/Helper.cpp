/*
 * Serves the privileged helper's requests. The listener hands each accepted socket to
 * shouldAcceptNewConnection, which admits the peer, records the connection and routes its connect
 * request to connectWithPaths. connectWithPaths decodes the argument list, and dispatch picks one
 * command that runs programs through runner_. Each command replies with a one-element array
 * holding a status or the version text. Log lines go to the newest connection. The connection list
 * under mutex_ is shared with the close handlers, and emptying it sets the quit flag that main
 * polls.
 */
#include "helper/Helper.hpp"

#include <algorithm>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "helper/CodesignCheck.hpp"
#include "helper/HelperLog.hpp"
#include "platform/ipc/HelperProtocol.hpp"

namespace kestrova::helper {

using platform::Json;
using platform::ipc::Connection;

namespace {

// A missing key or a non-string value gives "0"; without CFBundleIdentifier the anchor file would
// be the prefix followed by "0".
std::string infoString(const Json& info, const char* key) {
  auto it = info.find(key);
  if (it == info.end() || !it->is_string()) return "0";
  return it->get<std::string>();
}

FirewallPrograms withAnchor(FirewallPrograms programs, const std::string& anchorPath) {
  programs.anchorPath = anchorPath;
  return programs;
}

// Checks only the shape of UTF-8: the lead byte fixes how many continuation bytes follow (0 to 3),
// and each must match 10xxxxxx. For "é", 0xC3 >> 5 is 0x6, so one more byte follows, and 0xA9 &
// 0xC0 is 0x80. A sequence cut off at the end fails, so a chunk split inside a character is
// dropped whole.
bool isUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    std::size_t extra;
    if (c < 0x80) {
      extra = 0;
    } else if ((c >> 5) == 0x6) {
      extra = 1;
    } else if ((c >> 4) == 0xe) {
      extra = 2;
    } else if ((c >> 3) == 0x1e) {
      extra = 3;
    } else {
      return false;
    }
    // Written as a subtraction so it cannot overflow; i < size keeps size - i - 1 at zero or more.
    if (extra > text.size() - i - 1) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80) return false;
    }
    i += extra + 1;
  }
  return true;
}

// A process that is still the one that connected: its pid cannot have been
// reused while the pidfd is open and not readable.
int openPidfd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }
// A pidfd becomes readable when its process exits; a timeout of 0 makes this a check that never
// waits.
bool pidfdExited(int pidfd) {
  pollfd p{pidfd, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0;
}

}  // namespace

void sendLog(const std::shared_ptr<Connection>& proxy, const std::string& text) {
  if (proxy) proxy->sendMessage(platform::ipc::kAppLogStdErr, text);
}

// Without an admission function the code-signing check isValid is used. runner_ is declared last
// in Helper, so configuration_ is already moved in when withAnchor reads it.
Helper::Helper(HelperConfiguration configuration, std::unique_ptr<platform::ipc::Listener> listener,
               platform::RunLoop& loop, Admission admission)
    : configuration_(std::move(configuration)),
      listener_(std::move(listener)),
      loop_(loop),
      admission_(admission ? std::move(admission) : Admission(&Helper::isValid)),
      runner_(withAnchor(configuration_.programs,
                         configuration_.anchorPrefix + infoString(configuration_.info, "CFBundleIdentifier"))) {
  setHelperLogIdentifier(bundleIdentifier());
  helperLog("@Helper Init");
}

Helper::~Helper() {
  if (listener_) listener_->stop();
  // Connections are taken out under the lock and invalidated after it is released, because their
  // close handler calls connectionInvalidated, which takes mutex_.
  std::vector<std::shared_ptr<Connection>> connections;
  {
    std::lock_guard lock(mutex_);
    connections.swap(connections_);
  }
  for (auto& c : connections) c->invalidate();
}

std::string Helper::bundleIdentifier() const { return infoString(configuration_.info, "CFBundleIdentifier"); }

std::string Helper::anchorPath() const { return runner_.programs().anchorPath; }

void Helper::resume() {
  if (!listener_) return;
  listener_->resume(loop_, [this](platform::ipc::Fd socket) { shouldAcceptNewConnection(std::move(socket)); });
}

bool Helper::isValid(const platform::ipc::PeerCredentials& peer) {
  // The pidfd is opened before the check, so a caller that exits while being checked is noticed
  // through pidfdExited rather than its pid being reused unseen. If pidfd_open fails, admission
  // rests on the certificate check alone.
  int pidfd = openPidfd(peer.pid);
  bool admitted = false;
  try {
    admitted = CodesignCheck::certificatesMatch(peer.pid);
    if (admitted && pidfd >= 0 && pidfdExited(pidfd)) {
      throw CodesignCheckError{"the caller ended during the check"};
    }
  } catch (const CodesignCheckError& error) {
    helperSystemLogOnly("@Helper Code signing check failed with error");
    helperPrint("Code signing check failed with error");
    helperSystemLogError("Code signing check failed with error: " + error.message);
    admitted = false;
  }
  if (pidfd >= 0) ::close(pidfd);
  return admitted;
}

bool Helper::shouldAcceptNewConnection(platform::ipc::Fd socket) {
  helperLog("@Helper listener(_ listener: NSXPCListener");
  auto connection = Connection::adopt(std::move(socket), Connection::Options{&loop_});
  // No handler is set until admission passes; a refused connection is invalidated and never enters
  // connections_.
  if (!admission_(connection->peer())) {
    helperLog("@Helper self.isValid(connection false");
    connection->invalidate();
    return false;
  }
  helperLog("@Helper self.isValid(connection YES");
  // Only kHelperConnectMethod is served; any other method gets no reply.
  connection->setRequestHandler([this](const std::string& method, const Json& params, Responder reply) {
    if (method == platform::ipc::kHelperConnectMethod) connectWithPaths(params, std::move(reply));
  });
  // The close handler holds a weak pointer because the connection keeps its own handlers; a shared
  // pointer would make the connection keep itself alive.
  std::weak_ptr<Connection> weak = connection;
  connection->setCloseHandler([this, weak]() {
    if (auto c = weak.lock()) connectionInvalidated(c);
  });
  {
    std::lock_guard lock(mutex_);
    connections_.push_back(connection);
  }
  // Resumed only after it is in connections_, so appProxy already finds it when its first request
  // arrives.
  connection->resume();
  return true;
}

void Helper::connectionInvalidated(const std::shared_ptr<Connection>& connection) {
  std::lock_guard lock(mutex_);
  auto it = std::find(connections_.begin(), connections_.end(), connection);
  if (it != connections_.end()) connections_.erase(it);
  // The flag is never cleared: main stops the loop at its next check even if another connection
  // arrives meanwhile.
  if (connections_.empty()) shouldQuit_ = true;
}

std::shared_ptr<Connection> Helper::appProxy() const {
  std::lock_guard lock(mutex_);
  if (connections_.empty()) return nullptr;
  // The newest admitted connection receives log lines and decides the no-proxy replies, even when
  // the request came on an older one.
  return connections_.back();
}

bool Helper::shouldQuit() const {
  std::lock_guard lock(mutex_);
  return shouldQuit_;
}

std::size_t Helper::connectionCount() const {
  std::lock_guard lock(mutex_);
  return connections_.size();
}

void Helper::connectWithPaths(const Json& params, Responder reply) {
  // The reply block is never called twice for one request.
  auto once = std::make_shared<std::atomic<bool>>(false);
  Responder replyOnce = [once, reply = std::move(reply)](const Json& result) {
    if (!once->exchange(true)) reply(result);
  };
  auto decoded = platform::ipc::decodeHelperArguments(params);
  // Undecodable params, absent arguments or an empty list end the request with no reply at all;
  // only a missing proxy gets [-1].
  if (!decoded.decoded) {
    helperPrint("Couldn't read file.");
    return;
  }
  if (!decoded.arguments) return;
  auto proxy = appProxy();
  if (!proxy) {
    replyOnce(Json::array({-1}));
    return;
  }
  const auto& arguments = *decoded.arguments;
  if (arguments.empty()) return;
  sendLog(proxy, "connectWithPaths - - - " + arguments[0]);
  dispatch(arguments, std::move(replyOnce));
}

void Helper::dispatch(const std::vector<std::string>& arguments, Responder reply) {
  // arguments[0] exists, because connectWithPaths returns on an empty list.
  const std::string& command = arguments[0];
  if (command == "getVersion") {
    getVersion(std::move(reply));
  } else if (command == "enableFirewall" && arguments.size() > 1) {
    enableFirewall(arguments[1], std::move(reply));
  } else if (command == "disableFirewall") {
    disableFirewall(std::move(reply));
  } else if (command == "isVPNFirewallEnabled" && arguments.size() > 1) {
    isVPNFirewallEnabled(arguments[1], std::move(reply));
  } else if (command == "isAnyFirewallEnabled") {
    isAnyFirewallEnabled(std::move(reply));
  } else if (command == "unloadAndInstallHelper") {
    unloadAndInstallHelper(std::move(reply));
  }
  // Anything else, or a command without its argument: no reply.
}

void Helper::getVersion(Responder reply) {
  auto proxy = appProxy();
  if (!proxy) {
    // The no-proxy answer here is the string "-10", unlike the numeric -1 of the other commands.
    reply(Json::array({"-10"}));
    return;
  }
  sendLog(proxy, "connectWithPaths - - - CFBundleShortVersionString ");
  reply(Json::array({infoString(configuration_.info, "CFBundleShortVersionString")}));
}

void Helper::enableFirewall(const std::string& rules, Responder reply) {
  auto proxy = appProxy();
  if (!proxy) {
    reply(Json::array({-1}));
    return;
  }
  sendLog(proxy, "enableFirewall");
  // The anchor file is replaced before any program runs; if writing fails, nothing is started and
  // the reply is [-1].
  if (auto error = runner_.writeFirewallRules(rules)) {
    helperPrint("writeFirewallRules failed: " + *error);
    reply(Json::array({-1}));
    return;
  }
  sendLog(proxy, "- - - writeFirewallRules - - - ");
  // The disable status is ignored. The load starts from the disable's waiter thread, and the reply
  // carries the status of the "-Fa -f anchor -e" run.
  runner_.disablePacketFilter([this, reply](int) {
    runner_.loadRules([reply](int status) { reply(Json::array({status})); });
  });
}

void Helper::disableFirewall(Responder reply) {
  runner_.disablePacketFilter([reply](int status) { reply(Json::array({status})); });
}

void Helper::isVPNFirewallEnabled(const std::string& pattern, Responder reply) {
  auto proxy = appProxy();
  if (!proxy) {
    reply(Json::array({-1}));
    return;
  }
  sendLog(proxy, "firewallEnabled");
  // Status output goes straight to the caller's log, one well-formed UTF-8 piece at a time.
  runner_.probeStatus(
      [proxy](std::string_view piece) {
        if (piece.empty() || !isUtf8(piece)) return;
        sendLog(proxy, std::string(piece));
        helperPrint(piece);
      },
      [this, proxy, pattern, reply](int status) {
        // Shared because the rules probe's chunk and completion lambdas both use it; it collects
        // the rule listing and is sent only when the pattern probe fails.
        auto logText = std::make_shared<std::string>("Enabled result: " + std::to_string(status) + "\n");
        // A nonzero grep status means no "Status: Enabled" line was found or grep failed; the
        // rules probe is then skipped.
        if (status != 0) {
          sendLog(proxy, *logText);
          reply(Json::array({status}));
          return;
        }
        // This completion runs on the queue thread inside probeStatus's task, and probeRules runs
        // on its calling thread, so the second pipeline also runs on the queue.
        runner_.probeRules(
            pattern,
            [logText](std::string_view piece) {
              if (!piece.empty() && isUtf8(piece)) logText->append(piece);
            },
            [proxy, logText, reply](int ruleStatus) {
              if (ruleStatus != 0) {
                logText->append("Address present result: " + std::to_string(ruleStatus));
                sendLog(proxy, *logText);
              }
              // The reply is grep's status for the pattern: 0 when a rule line contains it.
              reply(Json::array({ruleStatus}));
            });
      });
}

void Helper::isAnyFirewallEnabled(Responder reply) {
  auto proxy = appProxy();
  if (!proxy) {
    reply(Json::array({-1}));
    return;
  }
  sendLog(proxy, "anyFirewallEnabled");
  runner_.probeStatus(
      [proxy](std::string_view piece) {
        if (piece.empty() || !isUtf8(piece)) return;
        sendLog(proxy, std::string(piece));
        helperPrint(piece);
      },
      [proxy, reply](int status) {
        sendLog(proxy, "Any enabled result: " + std::to_string(status) + "\n");
        reply(Json::array({status}));
      });
}

void Helper::unloadAndInstallHelper(Responder reply) {
  runner_.unloadHelperJob([reply](int status) { reply(Json::array({status})); });
}

}  // namespace kestrova::helper
