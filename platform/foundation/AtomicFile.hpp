#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace platform {

struct AtomicWriteOptions {
  mode_t mode = 0644;
  // fsync the file and its folder; costly, so callers choose when.
  bool durable = false;
};

// Writes the whole file or nothing: a temporary file beside the target is
// renamed over it, so a reader (or a killed writer) never sees a torn file.
// Creates the parent folder. Returns an error text on failure.
std::optional<std::string> writeFileAtomically(const std::filesystem::path& path,
                                               std::string_view contents,
                                               AtomicWriteOptions options = {});

// The file's contents, or nothing when it cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& path);

// fsync of an existing file and of its folder.
void syncFile(const std::filesystem::path& path);

}  // namespace platform
