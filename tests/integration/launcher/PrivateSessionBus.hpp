#pragma once

#include <sys/types.h>

#include <string>

namespace kestrova::test {

// A dbus-daemon of our own for the test process and the programs it starts:
// DBUS_SESSION_BUS_ADDRESS points at it from start() until the object dies.
class PrivateSessionBus {
 public:
  PrivateSessionBus() = default;
  ~PrivateSessionBus();
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

  // False (with the reason in error()) when no daemon could be started.
  bool start();
  const std::string& address() const { return address_; }
  const std::string& error() const { return error_; }

 private:
  pid_t pid_ = -1;
  std::string address_;
  std::string error_;
};

}  // namespace kestrova::test
