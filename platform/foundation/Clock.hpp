#pragma once

#include <chrono>
#include <mutex>

namespace platform {

// A point in wall-clock time.
using Date = std::chrono::system_clock::time_point;

// Seconds between 1970-01-01 and 2001-01-01 (the reference of absolute time).
inline constexpr double kAbsoluteTimeEpochOffset = 978307200.0;

double timeIntervalSince1970(Date date);
Date dateFromTimeIntervalSince1970(double seconds);
// Absolute time: seconds since 2001-01-01 00:00 UTC.
double absoluteTime(Date date);
Date dateFromAbsoluteTime(double seconds);

// Wall clock, injectable so tests control "now".
class Clock {
 public:
  virtual ~Clock() = default;
  virtual Date now() const = 0;

  static Clock& current();
  // Installs a clock for the process (nullptr restores the system clock).
  static void setCurrent(Clock* clock);
};

class SystemClock final : public Clock {
 public:
  Date now() const override { return std::chrono::system_clock::now(); }
};

class ManualClock final : public Clock {
 public:
  explicit ManualClock(Date start = dateFromTimeIntervalSince1970(1.7e9)) : now_(start) {}
  Date now() const override {
    std::lock_guard lock(mutex_);
    return now_;
  }
  void set(Date date) {
    std::lock_guard lock(mutex_);
    now_ = date;
  }
  void advance(double seconds);

 private:
  mutable std::mutex mutex_;
  Date now_;
};

// The current absolute time of the process clock.
inline double currentAbsoluteTime() { return absoluteTime(Clock::current().now()); }

}  // namespace platform
