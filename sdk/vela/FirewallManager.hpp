#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Json.hpp"

namespace vela {

// The helper framework's firewall manager: installs KestrovaHelper and asks
// it to switch the kill switch's firewall on and off. Every call opens a
// short connection to the helper's socket from a worker thread; completions
// run on the main run loop. A request that gets no reply within the timeout
// completes with false, as does a helper that cannot be reached.
class FirewallManager {
 public:
  using Completion = std::function<void(bool)>;

  struct Configuration {
    std::string socketPath;
    // The helper version this build works with; another is not ready.
    std::string expectedVersion = "1.0.0";
    // Installs the helper's units; run as root through pkexec.
    std::string installScript;
    std::string pkexec = "/usr/bin/pkexec";
    double requestTimeoutSeconds = 10.0;
    // The user may take a while to answer the password prompt.
    double installTimeoutSeconds = 300.0;
  };

  // The process-wide manager, configured from the bundle (the helper's
  // bundle identifier names its socket; the install script lies in the
  // bundle's libexec folder).
  static FirewallManager& shared();
  static Configuration defaultConfiguration();

  explicit FirewallManager(Configuration configuration);
  ~FirewallManager();
  FirewallManager(const FirewallManager&) = delete;
  FirewallManager& operator=(const FirewallManager&) = delete;

  // True when the helper answers with the expected version.
  void isHelperReady(Completion completion);
  // Whether the helper's socket is in place (its units are installed).
  bool isHelperInstalled() const;
  // Makes the helper ready: nothing when it already is, else asks an older
  // helper to unload itself and runs the install script through pkexec.
  void installHelper(Completion completion);
  // The same, waiting for the outcome on the calling thread.
  bool installHelper();

  void enableFirewall(const std::string& ipAddress, const std::string& protocol,
                      Completion completion = {});
  void disableFirewall(Completion completion = {});
  void isAnyFirewallEnabled(Completion completion);

  // Sends one command list and waits for its one-element reply; nothing on
  // failure or timeout. Progress lines of the helper are logged.
  std::optional<platform::Json> sendCommand(const std::vector<std::string>& arguments,
                                            double timeoutSeconds) const;

  const Configuration& configuration() const { return configuration_; }

 private:
  bool helperReadyNow() const;
  bool installHelperNow();
  bool statusIsZero(const std::vector<std::string>& arguments) const;
  // Runs the work on a worker thread and its answer on the main run loop.
  void runInBackground(std::function<bool()> work, Completion completion);

  Configuration configuration_;
  std::mutex mutex_;
  std::condition_variable idle_;
  int running_ = 0;
};

}  // namespace vela
