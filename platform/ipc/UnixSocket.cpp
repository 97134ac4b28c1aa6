/*
 * Thin POSIX helpers for Unix stream sockets. fillAddress builds the sockaddr_un that listenOnPath
 * and connectToPath both use. Failures come back as an invalid Fd, with text written through the
 * optional error pointer. peerCredentials reads SO_PEERCRED, and sendAll loops until a whole
 * buffer has gone out.
 */
#include "platform/ipc/UnixSocket.hpp"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform::ipc {

void Fd::reset(int fd) {
  // Any descriptor already held is closed before the new one is stored. reset() with no argument
  // leaves the Fd invalid.
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

namespace {
bool fillAddress(const std::string& path, sockaddr_un& address, std::string* error) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  // sun_path must keep a terminating zero, so a path of sizeof sun_path bytes or more is refused.
  // The memset above supplies that zero.
  if (path.empty() || path.size() >= sizeof address.sun_path) {
    if (error) *error = "socket path is empty or too long: " + path;
    return false;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size());
  return true;
}

std::string errnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }
}  // namespace

Fd listenOnPath(const std::string& path, mode_t mode, std::string* error) {
  sockaddr_un address;
  if (!fillAddress(path, address, error)) return Fd();
  struct stat st;
  // lstat does not follow links, so a symlink at path counts as not a socket and is left in place.
  if (::lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      if (error) *error = "not a socket, left in place: " + path;
      return Fd();
    }
    ::unlink(path.c_str());
  }
  Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.valid()) {
    if (error) *error = errnoText("socket");
    return Fd();
  }
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (error) *error = errnoText("bind");
    return Fd();
  }
  ::chmod(path.c_str(), mode);
  // 16 is the backlog of connections that may wait before they are accepted.
  if (::listen(fd.get(), 16) != 0) {
    if (error) *error = errnoText("listen");
    return Fd();
  }
  return fd;
}

Fd connectToPath(const std::string& path, std::string* error) {
  sockaddr_un address;
  if (!fillAddress(path, address, error)) return Fd();
  Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.valid()) {
    if (error) *error = errnoText("socket");
    return Fd();
  }
  int rc;
  do {
    rc = ::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    if (error) *error = errnoText("connect");
    return Fd();
  }
  return fd;
}

bool peerCredentials(int fd, PeerCredentials& out) {
  ucred cred{};
  socklen_t length = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0) return false;
  out.pid = cred.pid;
  out.uid = cred.uid;
  out.gid = cred.gid;
  return true;
}

bool sendAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    // MSG_NOSIGNAL makes a closed peer fail with an error instead of raising SIGPIPE. n may be
    // less than size, so the loop moves past what was already sent.
    ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace platform::ipc
