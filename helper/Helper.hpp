#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "helper/FirewallCommandRunner.hpp"
#include "platform/foundation/Json.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/ipc/Connection.hpp"
#include "platform/ipc/Listener.hpp"

namespace kestrova::helper {

struct HelperConfiguration {
  // The helper's information dictionary (CFBundleIdentifier,
  // CFBundleShortVersionString, …), carried inside the executable.
  platform::Json info;
  FirewallPrograms programs;
  // The anchor file is this prefix followed by the bundle identifier.
  std::string anchorPrefix;
};

// The privileged helper: admits callers signed like itself, keeps the list
// of live connections, serves HelperProtocol's one request and quits after
// its last connection has gone. Connections are accepted and requests are
// served on the run loop; program completions reply from their own threads.
class Helper {
 public:
  // True to admit the process. The default is the code-signing check.
  using Admission = std::function<bool(const platform::ipc::PeerCredentials&)>;
  using Responder = platform::ipc::Connection::Responder;

  Helper(HelperConfiguration configuration, std::unique_ptr<platform::ipc::Listener> listener,
         platform::RunLoop& loop, Admission admission = nullptr);
  ~Helper();
  Helper(const Helper&) = delete;
  Helper& operator=(const Helper&) = delete;

  // Starts accepting connections.
  void resume();

  // listener:shouldAcceptNewConnection: for an accepted socket.
  bool shouldAcceptNewConnection(platform::ipc::Fd socket);
  // The code-signing admission of a process.
  static bool isValid(const platform::ipc::PeerCredentials& peer);

  // HelperProtocol's method: serves one request; `reply` is called at most
  // once, maybe later and from another thread, maybe never.
  void connectWithPaths(const platform::Json& params, Responder reply);

  // The newest admitted connection, whose AppProtocol receives log lines.
  std::shared_ptr<platform::ipc::Connection> appProxy() const;

  bool shouldQuit() const;
  std::size_t connectionCount() const;
  std::string anchorPath() const;
  std::string bundleIdentifier() const;

 private:
  void connectionInvalidated(const std::shared_ptr<platform::ipc::Connection>& connection);
  void dispatch(const std::vector<std::string>& arguments, Responder reply);
  void getVersion(Responder reply);
  void enableFirewall(const std::string& rules, Responder reply);
  void disableFirewall(Responder reply);
  void isVPNFirewallEnabled(const std::string& pattern, Responder reply);
  void isAnyFirewallEnabled(Responder reply);
  void unloadAndInstallHelper(Responder reply);

  HelperConfiguration configuration_;
  std::unique_ptr<platform::ipc::Listener> listener_;
  platform::RunLoop& loop_;
  Admission admission_;
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<platform::ipc::Connection>> connections_;
  bool shouldQuit_ = false;
  double shouldQuitCheckInterval_ = 1.0;
  FirewallCommandRunner runner_;
};

// Sends a line to a caller's AppProtocol object (logWithStdErr:).
void sendLog(const std::shared_ptr<platform::ipc::Connection>& proxy, const std::string& text);

}  // namespace kestrova::helper
