/*
 * Wraps a listening Unix socket, taken from socket activation or bound at a path, and runs an
 * accept thread that polls it together with an eventfd. Each accepted connection is posted as an
 * owned Fd to the handler on the caller's run loop. stop() writes to the eventfd to wake the poll,
 * then joins the thread. The destructor calls stop(), so the thread does not outlive the object.
 */
#include "platform/ipc/Listener.hpp"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/foundation/Log.hpp"

namespace platform::ipc {

Listener::Listener(Fd listening)
    : listening_(std::move(listening)), stopEvent_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

Listener::~Listener() { stop(); }

std::unique_ptr<Listener> Listener::fromSocketActivation() {
  const char* pid = std::getenv("LISTEN_PID");
  const char* fds = std::getenv("LISTEN_FDS");
  if (!pid || !fds) return nullptr;
  // strtol yields 0 for text that is not a number, so a malformed LISTEN_PID fails this check just
  // like one naming another process.
  if (std::strtol(pid, nullptr, 10) != static_cast<long>(::getpid())) return nullptr;
  if (std::strtol(fds, nullptr, 10) != 1) return nullptr;
  constexpr int kFirstPassedFd = 3;
  struct stat st;
  if (::fstat(kFirstPassedFd, &st) != 0 || !S_ISSOCK(st.st_mode)) return nullptr;
  ::fcntl(kFirstPassedFd, F_SETFD, FD_CLOEXEC);
  // Children of this process must not think the socket is theirs.
  ::unsetenv("LISTEN_PID");
  ::unsetenv("LISTEN_FDS");
  ::unsetenv("LISTEN_FDNAMES");
  return std::make_unique<Listener>(Fd(kFirstPassedFd));
}

std::unique_ptr<Listener> Listener::bindPath(const std::string& path, mode_t mode,
                                             std::string* error) {
  Fd fd = listenOnPath(path, mode, error);
  if (!fd.valid()) return nullptr;
  return std::make_unique<Listener>(std::move(fd));
}

void Listener::resume(RunLoop& loop, AcceptHandler handler) {
  // A second resume while the thread runs is ignored, so the first loop and handler stay in use.
  if (thread_.joinable()) return;
  thread_ = std::thread([this, loop = &loop, handler = std::move(handler)]() mutable {
    acceptLoop(loop, std::move(handler));
  });
}

void Listener::stop() {
  if (!thread_.joinable()) return;
  std::uint64_t one = 1;
  // The result is ignored because the counter only has to become nonzero for poll to see it.
  [[maybe_unused]] auto n = ::write(stopEvent_.get(), &one, sizeof one);
  thread_.join();
}

void Listener::acceptLoop(RunLoop* loop, AcceptHandler handler) {
  // The handler is held in a shared_ptr so every posted task can still call it after this loop has
  // returned.
  auto shared = std::make_shared<AcceptHandler>(std::move(handler));
  for (;;) {
    pollfd fds[2] = {{listening_.get(), POLLIN, 0}, {stopEvent_.get(), POLLIN, 0}};
    int ready = ::poll(fds, 2, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      Log::tagged("ipc", "listener poll failed");
      return;
    }
    // The stop event takes priority over pending connections: any revents on it end the loop.
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) {
      if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return;
      continue;
    }
    int accepted = ::accept4(listening_.get(), nullptr, nullptr, SOCK_CLOEXEC);
    // A failed accept is skipped and polling goes on.
    if (accepted < 0) continue;
    // std::function must be copyable, so the move-only Fd is kept behind a shared_ptr and moved
    // out when the task runs.
    auto socket = std::make_shared<Fd>(accepted);
    loop->post([shared, socket]() { (*shared)(std::move(*socket)); });
  }
}

}  // namespace platform::ipc
