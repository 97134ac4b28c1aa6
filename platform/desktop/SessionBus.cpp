/*
 * Answers single-instance and running-program questions through the session bus. It requests bus
 * names and queries their owners, reporting no bus as failure or as not owned.
 */
#include "platform/desktop/SessionBus.hpp"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

namespace platform::desktop {

bool isSessionBusConnected() { return QDBusConnection::sessionBus().isConnected(); }

BusNameRequest ownBusName(const std::string& name) {
  auto bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return BusNameRequest::Failed;
  // With no queueing and no replacement, the request is answered at once and never waits behind,
  // or displaces, a current owner.
  QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
      bus.interface()->registerService(QString::fromStdString(name),
                                       QDBusConnectionInterface::DontQueueService,
                                       QDBusConnectionInterface::DontAllowReplacement);
  if (!reply.isValid()) return BusNameRequest::Failed;
  // Every reply other than ServiceRegistered counts as InUse.
  return reply.value() == QDBusConnectionInterface::ServiceRegistered ? BusNameRequest::Owned
                                                                      : BusNameRequest::InUse;
}

bool isBusNameOwned(const std::string& name) {
  auto bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QDBusReply<bool> reply = bus.interface()->isServiceRegistered(QString::fromStdString(name));
  // A failed query counts as not owned, the same answer as when there is no bus.
  return reply.isValid() && reply.value();
}

}  // namespace platform::desktop
