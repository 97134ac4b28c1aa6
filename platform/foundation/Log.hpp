#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Plain diagnostic lines on standard output. Tests may redirect the lines to
// a sink of their own. Never pass secrets (tokens, passwords, codes) here.
class Log {
 public:
  using Sink = std::function<void(std::string_view line)>;

  static void line(std::string_view text);
  // "[tag] text"
  static void tagged(std::string_view tag, std::string_view text);

  // Replaces the output; an empty sink restores standard output.
  static void setSink(Sink sink);
};

// Collects log lines for the lifetime of the object (tests).
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> lines() const;
  bool contains(std::string_view fragment) const;

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace platform
