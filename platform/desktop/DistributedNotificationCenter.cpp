/*
 * Implements the cross-program notification center on the session D-Bus. post broadcasts a signal
 * carrying two strings. addObserver creates one NotificationReceiver per observer and connects its
 * deliver slot with argument matching. It then returns an Observation that disconnects the
 * receiver and deletes it on the event loop. deliver re-checks name and object before calling the
 * handler.
 */
#include "platform/desktop/DistributedNotificationCenter.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QPointer>

#include "platform/desktop/NotificationReceiver.hpp"

namespace platform::desktop {

namespace {

// These wrap the shared constants so that post, connect and disconnect all use identical
// coordinates; disconnect only succeeds if they match the connect.
QString path() { return QString::fromLatin1(DistributedNotificationCenter::kPath); }
QString interface() { return QString::fromLatin1(DistributedNotificationCenter::kInterface); }
QString member() { return QString::fromLatin1(DistributedNotificationCenter::kMember); }

}  // namespace

void NotificationReceiver::deliver(const QDBusMessage& message) {
  const auto args = message.arguments();
  // Only signals with exactly two string arguments are handled; anything else is dropped without
  // calling the handler.
  if (args.size() != 2 || args[0].typeId() != QMetaType::QString ||
      args[1].typeId() != QMetaType::QString)
    return;
  auto name = args[0].toString().toStdString();
  auto object = args[1].toString().toStdString();
  // The bus filters already; check again so that a bus without argument
  // matching cannot deliver a stranger's notification.
  if (name != name_ || (object_ && object != *object_)) return;
  handler_(name, object);
}

DistributedNotificationCenter& DistributedNotificationCenter::defaultCenter() {
  static DistributedNotificationCenter center;
  return center;
}

bool DistributedNotificationCenter::post(const std::string& name, const std::string& object) {
  auto bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  auto signal = QDBusMessage::createSignal(path(), interface(), member());
  signal << QString::fromStdString(name) << QString::fromStdString(object);
  // The result only says the signal was queued on the connection, not that anyone received it.
  return bus.send(signal);
}

Observation DistributedNotificationCenter::addObserver(const std::string& name,
                                                       std::optional<std::string> object,
                                                       Handler handler) {
  auto bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return {};
  // The match list filters on the name and, when given, on the object, as the signal's first and
  // second arguments.
  QStringList match{QString::fromStdString(name)};
  if (object) match << QString::fromStdString(*object);

  // The receiver is deleted here if connect fails; otherwise it lives until the returned
  // Observation is run.
  auto* receiver = new NotificationReceiver(name, object, std::move(handler));
  if (!bus.connect(QString(), path(), interface(), member(), match, QStringLiteral("ss"), receiver,
                   SLOT(deliver(QDBusMessage)))) {
    delete receiver;
    return {};
  }
  // The match rule goes out without waiting for its answer; a round trip on
  // the same connection makes sure the bus has installed it before we return.
  bus.call(QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
      QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")));

  // If the receiver has already been destroyed, the guard becomes null and the cancel does
  // nothing. deleteLater defers deletion until control returns to the event loop.
  QPointer<NotificationReceiver> guard(receiver);
  return Observation([guard, match]() {
    if (!guard) return;
    QDBusConnection::sessionBus().disconnect(QString(), path(), interface(), member(), match,
                                             QStringLiteral("ss"), guard.data(),
                                             SLOT(deliver(QDBusMessage)));
    guard->deleteLater();
  });
}

}  // namespace platform::desktop
