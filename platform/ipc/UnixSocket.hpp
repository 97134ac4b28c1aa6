#pragma once

#include <string>
#include <sys/types.h>
#include <utility>

namespace platform::ipc {

// An owned file descriptor.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1);

 private:
  int fd_ = -1;
};

// Who is at the other end of a connected Unix socket (SO_PEERCRED): the
// values at the moment the peer connected.
struct PeerCredentials {
  pid_t pid = 0;
  uid_t uid = 0;
  gid_t gid = 0;
};

// A listening stream socket at `path` (a stale socket file there is
// replaced; any other file is left alone and is an error). `mode` is applied
// to the socket file.
Fd listenOnPath(const std::string& path, mode_t mode, std::string* error);
// A connected stream socket, or an invalid Fd with the reason in `error`.
Fd connectToPath(const std::string& path, std::string* error);
bool peerCredentials(int fd, PeerCredentials& out);
// Writes everything; false when the peer has gone or the write timed out.
bool sendAll(int fd, const char* data, std::size_t size);

}  // namespace platform::ipc
