/*
 * Writes files by filling a temporary file beside the target and renaming it over the target, so
 * readers see either the old contents or the new ones. The durable option adds fsync of the file
 * and of its directory so the rename survives a crash. readFile reads a whole file, and syncFile
 * flushes an existing file and its folder.
 */
#include "platform/foundation/AtomicFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace platform {

namespace {
std::string errnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

void syncPath(const std::filesystem::path& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}
}  // namespace

std::optional<std::string> writeFileAtomically(const std::filesystem::path& path,
                                               std::string_view contents,
                                               AtomicWriteOptions options) {
  std::error_code ec;
  // Errors from creating the folders are ignored here; a missing folder makes mkstemp fail and
  // report it.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  // The temp file sits in the target's own folder, so the rename stays within one filesystem.
  std::string tmpl = path.string() + ".tmp.XXXXXX";
  int fd = ::mkstemp(tmpl.data());
  if (fd < 0) return errnoText("cannot create " + tmpl);
  ::fchmod(fd, options.mode);
  const char* p = contents.data();
  size_t left = contents.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      // Interrupted writes are retried, and the loop also carries on after short writes until
      // every byte is written.
      if (errno == EINTR) continue;
      auto err = errnoText("cannot write " + tmpl);
      ::close(fd);
      ::unlink(tmpl.c_str());
      return err;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (options.durable) ::fsync(fd);
  ::close(fd);
  // rename replaces an existing target in one step. On failure the temp file is removed so none is
  // left behind.
  if (::rename(tmpl.c_str(), path.c_str()) != 0) {
    auto err = errnoText("cannot rename " + tmpl);
    ::unlink(tmpl.c_str());
    return err;
  }
  // Syncing the folder records the rename itself, not just the file's data.
  if (options.durable && path.has_parent_path()) syncPath(path.parent_path(), O_RDONLY | O_DIRECTORY);
  return std::nullopt;
}

std::optional<std::string> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing or unreadable file gives nullopt; an empty file gives an empty string.
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void syncFile(const std::filesystem::path& path) {
  syncPath(path, O_RDONLY);
  if (path.has_parent_path()) syncPath(path.parent_path(), O_RDONLY | O_DIRECTORY);
}

}  // namespace platform
