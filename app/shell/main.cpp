#include <QApplication>
#include <QPalette>

#include "app/shell/LaunchTime.hpp"
#include "app/shell/ShellWindow.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/Keychain.hpp"
#include "platform/foundation/Localizer.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/desktop/DistributedNotificationCenter.hpp"
#include "platform/desktop/SessionBus.hpp"
#include "platform/widgets/QtRunLoop.hpp"

#include "app/core/BundleInfo.hpp"
#include "app/core/CoreDataService.hpp"
#include "app/ui/TrackingParameters.hpp"

int main(int argc, char* argv[]) {
  // Before anything else: the launch event measures from this instant.
  kestrova::recordLaunchTime();

  QApplication application(argc, argv);
  QApplication::setApplicationName("KestrovaVPN");

  platform::widgets::QtRunLoop mainLoop;
  platform::RunLoop::setMain(&mainLoop);

  // The bundle (Info.json and resources) and the persisted stores.
  platform::Bundle::main();
  platform::Localizer::shared();
  platform::UserDefaults::standard();
  platform::KeychainBackend::shared();
  kestrova::CoreDataService::shared();

  // Web links name the theme; the effective appearance is dark when the
  // palette's window colour is.
  kestrova::setDarkAppearanceProvider([] { return QApplication::palette().color(QPalette::Window).lightness() < 128; });

  // Other programs of the user see that the application runs by its bus
  // name; a launcher that started it is told to quit.
  const std::string applicationId = kestrova::applicationBundleIdentifier();
  platform::desktop::ownBusName(applicationId);
  if (platform::desktop::isBusNameOwned(kestrova::launcherBundleIdentifier()))
    platform::desktop::DistributedNotificationCenter::defaultCenter().post("killKestrovaVPNLauncher", applicationId);

  kestrova::ShellWindow window;
  window.show();

  const int status = application.exec();
  platform::RunLoop::setMain(nullptr);
  return status;
}
