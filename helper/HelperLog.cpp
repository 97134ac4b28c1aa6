/*
 * Sends helper lines to the program log through platform::Log::line, to syslog, or both. One
 * process-wide State under its mutex holds the syslog identifier, whether openlog has run and an
 * optional sink. While a sink is set, it receives every system-log line instead of syslog, and
 * openlog is not called.
 */
#include "helper/HelperLog.hpp"

#include <cstdio>
#include <mutex>
#include <syslog.h>

#include "platform/foundation/Log.hpp"

namespace kestrova::helper {

namespace {
struct State {
  std::mutex mutex;
  std::string identifier = "KestrovaHelper";
  bool opened = false;
  SystemLogSink sink;
};
// A function-local static is built on its first call, so logging works whatever order other
// statics are initialised in.
State& state() {
  static State s;
  return s;
}

void toSystemLog(int priority, std::string_view text) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  if (s.sink) {
    s.sink(priority, text);
    return;
  }
  if (!s.opened) {  // made on first use
    ::openlog(s.identifier.c_str(), LOG_PID, LOG_DAEMON);
    s.opened = true;
  }
  ::syslog(priority, "HelperTOOL: %.*s", static_cast<int>(text.size()), text.data());
}
}  // namespace

void helperLog(std::string_view line) {
  platform::Log::line(line);
  toSystemLog(LOG_INFO, line);
}

void helperSystemLogOnly(std::string_view line) { toSystemLog(LOG_INFO, line); }

void helperPrint(std::string_view line) { platform::Log::line(line); }

void helperSystemLogError(std::string_view text) {
  toSystemLog(LOG_ERR, text);
  std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
}

void setHelperLogIdentifier(std::string identifier) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  if (s.opened) return;  // openlog keeps the pointer: the text must not change after
  s.identifier = std::move(identifier);
}

void setSystemLogSink(SystemLogSink sink) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.sink = std::move(sink);
}

}  // namespace kestrova::helper
