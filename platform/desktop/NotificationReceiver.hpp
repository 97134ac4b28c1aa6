/*
 * Declares the per-observer Qt object that keeps a name, an optional object filter and a handler.
 * Its deliver slot checks each D-Bus signal against these before calling the handler.
 */
#pragma once

#include <QDBusMessage>
#include <QObject>
#include <optional>
#include <string>

#include "platform/desktop/DistributedNotificationCenter.hpp"

namespace platform::desktop {

// The Qt object whose slot QtDBus calls for one observer (internal).
class NotificationReceiver : public QObject {
  Q_OBJECT

 public:
  NotificationReceiver(std::string name, std::optional<std::string> object,
                       DistributedNotificationCenter::Handler handler)
      : name_(std::move(name)), object_(std::move(object)), handler_(std::move(handler)) {}

 public slots:
  void deliver(const QDBusMessage& message);

 private:
  std::string name_;
  // When absent, every object text matches.
  std::optional<std::string> object_;
  DistributedNotificationCenter::Handler handler_;
};

}  // namespace platform::desktop
