#include "launcher/AppDelegate.hpp"

#include "platform/foundation/Log.hpp"

namespace kestrova::launcher {

namespace {
void log(const std::string& text) { platform::Log::tagged("Launcher", text); }
}  // namespace

std::optional<std::filesystem::path> mainApplicationPath(const std::filesystem::path& launcher,
                                                         const std::string& applicationName) {
  // The name comes from a file; it must not lead out of our folder.
  if (applicationName.empty() || applicationName == "." || applicationName == ".." ||
      applicationName.find('/') != std::string::npos ||
      applicationName.find('\0') != std::string::npos)
    return std::nullopt;
  auto folder = launcher.parent_path();
  if (folder.empty()) return std::nullopt;
  return folder / applicationName;
}

AppDelegate::AppDelegate(const platform::Bundle& bundle, std::filesystem::path launcherExecutable,
                         LauncherServices& services)
    : bundle_(bundle), launcherExecutable_(std::move(launcherExecutable)), services_(services) {}

std::optional<std::string> AppDelegate::infoText(const char* key) const {
  auto value = bundle_.infoValue(key);
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

void AppDelegate::applicationDidFinishLaunching() {
  auto appId = infoText(kApplicationBundleIdentifierKey);
  if (!appId || appId->empty()) {
    log("\"Application Bundle identifier\" is missing; quitting.");
    return terminate();
  }
  if (services_.isApplicationRunning(*appId)) {
    log(*appId + " is already running; quitting.");
    return terminate();
  }

  // Observe before launching: the main application posts the stop
  // notification as soon as it starts.
  stopObservation_ =
      services_.observe(kStopNotification, *appId, [this](const std::string& object) {
        log("Stop notification received from " + object + "; quitting.");
        terminate();
      });

  auto name = infoText(kApplicationNameKey);
  auto path = name ? mainApplicationPath(launcherExecutable_, *name) : std::nullopt;
  if (!path) {
    log("\"Application Name\" is missing or not a file name; quitting.");
    return terminate();
  }
  log("Launching " + path->string());
  if (!services_.launchApplication(*path)) log("Could not launch " + path->string());

  if (!stopObservation_) {
    // Without a session bus nobody can tell us to stop; staying would only
    // leave an idle process behind.
    log("No session bus to wait on; quitting.");
    terminate();
  }
}

void AppDelegate::terminate() { services_.terminate(); }

}  // namespace kestrova::launcher
