#pragma once

#include <atomic>

#include "platform/foundation/Clock.hpp"
#include "platform/foundation/RunLoop.hpp"

namespace platform {

// A run loop on virtual time for tests: nothing runs until the test calls
// runUntilIdle() or advance(). An attached ManualClock moves with it.
class ManualRunLoop final : public RunLoop {
 public:
  explicit ManualRunLoop(ManualClock* clock = nullptr) : clock_(clock) {}

  TimerId post(Task task) override;
  TimerId postAfter(double seconds, Task task) override;
  TimerId scheduleRepeating(double interval, Task task) override;
  void cancel(TimerId id) override;
  double now() const override { return now_.load(); }

  // Runs every task that is due now, including those they post.
  // Returns the number of tasks run.
  std::size_t runUntilIdle();
  // Moves virtual time forward, running each task at its due time in order.
  std::size_t advance(double seconds);
  std::size_t pendingCount() const { return timers_.size(); }

 private:
  void moveTo(double time);

  ManualClock* clock_;
  std::atomic<double> now_{0.0};
  TimerQueue timers_;
};

// Installs a fresh ManualRunLoop (and ManualClock) as the process's main loop
// and clock for the lifetime of the object; restores the previous ones after.
class ScopedManualRunLoop {
 public:
  ScopedManualRunLoop();
  ~ScopedManualRunLoop();
  ScopedManualRunLoop(const ScopedManualRunLoop&) = delete;
  ScopedManualRunLoop& operator=(const ScopedManualRunLoop&) = delete;

  ManualRunLoop& loop() { return loop_; }
  ManualClock& clock() { return clock_; }
  std::size_t runUntilIdle() { return loop_.runUntilIdle(); }
  std::size_t advance(double seconds) { return loop_.advance(seconds); }

 private:
  ManualClock clock_;
  ManualRunLoop loop_{&clock_};
  RunLoop* previousLoop_;
  Clock* previousClock_;
};

}  // namespace platform
