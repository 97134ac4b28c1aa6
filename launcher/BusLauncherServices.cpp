/*
 * Provides the launcher's services on the session bus. An application counts as running when its
 * bus name is owned, notifications come from the default distributed notification center,
 * launching goes through the desktop helper, and terminating quits Qt's event loop.
 */
#include "launcher/BusLauncherServices.hpp"

#include <QCoreApplication>

#include "platform/desktop/DistributedNotificationCenter.hpp"
#include "platform/desktop/SessionBus.hpp"
#include "platform/desktop/Workspace.hpp"

namespace kestrova::launcher {

bool BusLauncherServices::isApplicationRunning(const std::string& bundleIdentifier) {
  return platform::desktop::isBusNameOwned(bundleIdentifier);
}

platform::Observation BusLauncherServices::observe(
    const std::string& name, const std::string& object,
    std::function<void(const std::string&)> handler) {
  return platform::desktop::DistributedNotificationCenter::defaultCenter().addObserver(
      name, object, [handler = std::move(handler)](const std::string&, const std::string& object) {
        handler(object);
      });
}

bool BusLauncherServices::launchApplication(const std::filesystem::path& executable) {
  return platform::desktop::launchApplication(executable);
}

// This ends the loop that app.exec() runs, rather than exiting on the spot.
void BusLauncherServices::terminate() { QCoreApplication::quit(); }

}  // namespace kestrova::launcher
