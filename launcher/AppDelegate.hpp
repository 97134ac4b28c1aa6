#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/Observation.hpp"

namespace kestrova::launcher {

// Posted by the main application once it runs; its object is the main
// application's bundle identifier.
inline constexpr const char* kStopNotification = "killKestrovaVPNLauncher";
inline constexpr const char* kApplicationBundleIdentifierKey = "Application Bundle identifier";
inline constexpr const char* kApplicationNameKey = "Application Name";

// What the launcher needs of the desktop; the program uses the session bus,
// tests use fakes.
class LauncherServices {
 public:
  virtual ~LauncherServices() = default;
  virtual bool isApplicationRunning(const std::string& bundleIdentifier) = 0;
  // Calls `handler` with the object of each notification `name` whose
  // object is `object`. An empty Observation means it cannot be observed.
  virtual platform::Observation observe(const std::string& name, const std::string& object,
                                        std::function<void(const std::string&)> handler) = 0;
  virtual bool launchApplication(const std::filesystem::path& executable) = 0;
  // Ends the program.
  virtual void terminate() = 0;
};

// The main application's executable: `applicationName` in the launcher's own
// folder (the programs are installed side by side). Nothing when the name
// is empty or is not a plain file name, or the launcher's path has no folder.
std::optional<std::filesystem::path> mainApplicationPath(const std::filesystem::path& launcher,
                                                         const std::string& applicationName);

// Starts the main application at login unless it already runs, then waits
// for the main application's stop notification.
class AppDelegate {
 public:
  AppDelegate(const platform::Bundle& bundle, std::filesystem::path launcherExecutable,
              LauncherServices& services);

  void applicationDidFinishLaunching();
  void terminate();

 private:
  std::optional<std::string> infoText(const char* key) const;

  const platform::Bundle& bundle_;
  std::filesystem::path launcherExecutable_;
  LauncherServices& services_;
  platform::Observation stopObservation_;
};

}  // namespace kestrova::launcher
