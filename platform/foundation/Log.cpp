/*
 * Writes log lines to standard output or to a replaceable sink, with both paths serialized by one
 * mutex. LogCapture installs a sink that stores lines until the capture is destroyed.
 */
#include "platform/foundation/Log.hpp"

#include <cstdio>
#include <mutex>

namespace platform {

namespace {
std::mutex& logMutex() {
  static std::mutex m;
  return m;
}
Log::Sink& currentSink() {
  static Log::Sink sink;
  return sink;
}
}  // namespace

void Log::line(std::string_view text) {
  std::lock_guard lock(logMutex());
  // The sink runs while the log mutex is held, so it must not log itself.
  if (auto& sink = currentSink()) {
    sink(text);
    return;
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void Log::tagged(std::string_view tag, std::string_view text) {
  std::string s;
  s.reserve(tag.size() + text.size() + 3);
  s += '[';
  s += tag;
  s += "] ";
  s += text;
  line(s);
}

void Log::setSink(Sink sink) {
  std::lock_guard lock(logMutex());
  currentSink() = std::move(sink);
}

struct LogCapture::Impl {
  mutable std::mutex mutex;
  std::vector<std::string> lines;
};

LogCapture::LogCapture() : impl_(new Impl) {
  Log::setSink([impl = impl_](std::string_view l) {
    std::lock_guard lock(impl->mutex);
    impl->lines.emplace_back(l);
  });
}

LogCapture::~LogCapture() {
  // The sink is cleared before Impl is freed. setSink waits for the mutex, so no line in progress
  // reaches deleted storage.
  Log::setSink({});
  delete impl_;
}

std::vector<std::string> LogCapture::lines() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->lines;
}

bool LogCapture::contains(std::string_view fragment) const {
  for (auto& l : lines())
    if (l.find(fragment) != std::string::npos) return true;
  return false;
}

}  // namespace platform
