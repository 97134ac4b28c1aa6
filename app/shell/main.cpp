#include <QApplication>

#include "app/shell/LaunchTime.hpp"
#include "app/shell/ShellWindow.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/Keychain.hpp"
#include "platform/foundation/Localizer.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/widgets/QtRunLoop.hpp"

#if __has_include("app/core/CoreDataService.hpp")
#include "app/core/CoreDataService.hpp"
#define KESTROVA_HAS_CORE_DATA 1
#endif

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
#ifdef KESTROVA_HAS_CORE_DATA
  kestrova::CoreDataService::shared();
#endif

  kestrova::ShellWindow window;
  window.show();

  const int status = application.exec();
  platform::RunLoop::setMain(nullptr);
  return status;
}
