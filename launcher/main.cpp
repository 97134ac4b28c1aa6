// KestrovaVPNLauncher: the login item. Starts KestrovaVPN at login unless it
// already runs, and quits when KestrovaVPN tells it to.
#include <QCoreApplication>
#include <QTimer>
#include <filesystem>
#include <system_error>

#include "launcher/AppDelegate.hpp"
#include "launcher/BusLauncherServices.hpp"
#include "platform/desktop/SessionBus.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/Log.hpp"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  auto& bundle = platform::Bundle::main();

  // Owning our own name lets the main application see that we run, and
  // keeps a second launcher from starting the application twice.
  if (auto id = bundle.infoValue("Launcher Bundle identifier"); id && id->is_string()) {
    if (platform::desktop::ownBusName(id->get<std::string>()) ==
        platform::desktop::BusNameRequest::InUse) {
      platform::Log::tagged("Launcher", "Another launcher is running; quitting.");
      return 0;
    }
  }

  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) self = std::filesystem::absolute(argv[0], ec);

  kestrova::launcher::BusLauncherServices services;
  kestrova::launcher::AppDelegate delegate(bundle, self, services);
  QTimer::singleShot(0, &app, [&delegate] { delegate.applicationDidFinishLaunching(); });
  return app.exec();
}
