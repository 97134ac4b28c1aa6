/*
 * Converts dates to and from seconds since 1970 and since 2001, and keeps the process-wide clock:
 * an installed clock if there is one, else a single system clock.
 */
#include "platform/foundation/Clock.hpp"

#include <atomic>

namespace platform {

double timeIntervalSince1970(Date date) {
  return std::chrono::duration<double>(date.time_since_epoch()).count();
}

Date dateFromTimeIntervalSince1970(double seconds) {
  // duration_cast truncates toward zero to the system clock's tick.
  return Date(std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(seconds)));
}

double absoluteTime(Date date) { return timeIntervalSince1970(date) - kAbsoluteTimeEpochOffset; }

Date dateFromAbsoluteTime(double seconds) {
  return dateFromTimeIntervalSince1970(seconds + kAbsoluteTimeEpochOffset);
}

namespace {
SystemClock& systemClock() {
  static SystemClock clock;
  return clock;
}
std::atomic<Clock*>& installed() {
  static std::atomic<Clock*> clock{nullptr};
  return clock;
}
}  // namespace

Clock& Clock::current() {
  Clock* c = installed().load();
  // The installed clock is not owned, so it must outlive its installation.
  return c ? *c : systemClock();
}

void Clock::setCurrent(Clock* clock) { installed().store(clock); }

// Negative seconds move the clock back.
void ManualClock::advance(double seconds) {
  std::lock_guard lock(mutex_);
  now_ += std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace platform
