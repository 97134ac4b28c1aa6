#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/foundation/RunLoop.hpp"
#include "platform/ipc/UnixSocket.hpp"

namespace platform::ipc {

// Accepts connections on a listening Unix socket from a thread of its own
// and hands each accepted socket to the handler on the given run loop.
class Listener {
 public:
  using AcceptHandler = std::function<void(Fd socket)>;

  explicit Listener(Fd listening);
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  // The socket that systemd passed by socket activation (LISTEN_PID is this
  // process, LISTEN_FDS is 1, the socket is fd 3), else nothing.
  static std::unique_ptr<Listener> fromSocketActivation();
  static std::unique_ptr<Listener> bindPath(const std::string& path, mode_t mode,
                                            std::string* error = nullptr);

  void resume(RunLoop& loop, AcceptHandler handler);
  // Stops accepting; returns after the accept thread has ended.
  void stop();

 private:
  void acceptLoop(RunLoop* loop, AcceptHandler handler);

  Fd listening_;
  Fd stopEvent_;
  std::thread thread_;
};

}  // namespace platform::ipc
