// Stands in for KestrovaVPN when the launcher starts it: owns the
// application's bus name, writes its pid to $KESTROVA_FAKE_APP_RECORD and,
// when $KESTROVA_FAKE_APP_POST_STOP is set, posts the stop notification the
// way the real application does at start. Ends on SIGTERM or after 30 s.
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <cstdlib>
#include <string>

#include "platform/desktop/DistributedNotificationCenter.hpp"
#include "platform/desktop/SessionBus.hpp"
#include "platform/foundation/AtomicFile.hpp"
#include "platform/foundation/Bundle.hpp"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  auto appId = platform::Bundle::main().infoValue("Application Bundle identifier");
  if (!appId || !appId->is_string()) return 2;
  auto owned = platform::desktop::ownBusName(appId->get<std::string>());

  if (const char* record = std::getenv("KESTROVA_FAKE_APP_RECORD"))
    platform::writeFileAtomically(
        record,
        std::to_string(::getpid()) +
            (owned == platform::desktop::BusNameRequest::Owned ? " owned\n" : " not-owned\n"));
  if (std::getenv("KESTROVA_FAKE_APP_POST_STOP"))
    platform::desktop::DistributedNotificationCenter::defaultCenter().post(
        "killKestrovaVPNLauncher", appId->get<std::string>());

  QTimer::singleShot(30000, &app, &QCoreApplication::quit);
  return app.exec();
}
