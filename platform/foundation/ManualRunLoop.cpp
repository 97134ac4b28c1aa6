/*
 * Runs posted tasks only when a test drives virtual time, and keeps an attached manual clock in
 * step.
 */
#include "platform/foundation/ManualRunLoop.hpp"

namespace platform {

TimerId ManualRunLoop::post(Task task) { return timers_.add(now(), 0, std::move(task)); }

TimerId ManualRunLoop::postAfter(double seconds, Task task) {
  return timers_.add(now() + std::max(0.0, seconds), 0, std::move(task));
}

TimerId ManualRunLoop::scheduleRepeating(double interval, Task task) {
  // A zero interval would spin forever on virtual time.
  double period = interval > 0 ? interval : 1e-3;
  return timers_.add(now() + period, period, std::move(task));
}

void ManualRunLoop::cancel(TimerId id) { timers_.cancel(id); }

// Tasks that running tasks post at the current time are also taken, since they are due now.
std::size_t ManualRunLoop::runUntilIdle() {
  std::size_t count = 0;
  while (auto due = timers_.takeDue(now())) {
    due->second();
    ++count;
  }
  return count;
}

void ManualRunLoop::moveTo(double time) {
  double delta = time - now_.load();
  // Time never moves back, and the clock advances by the same delta.
  if (delta <= 0) return;
  now_.store(time);
  if (clock_) clock_->advance(delta);
}

std::size_t ManualRunLoop::advance(double seconds) {
  const double target = now() + std::max(0.0, seconds);
  std::size_t count = runUntilIdle();
  // Example: at time 0 with tasks due at 1 and 3, advance(2) runs the first task at time 1, stops
  // before 3, and ends at 2.
  while (auto next = timers_.nextDue()) {
    if (*next > target) break;
    moveTo(*next);
    count += runUntilIdle();
  }
  moveTo(target);
  return count + runUntilIdle();
}

ScopedManualRunLoop::ScopedManualRunLoop()
    : previousLoop_(&RunLoop::main()), previousClock_(&Clock::current()) {
  // The previous loop and clock were saved in the initializer list, before these are installed.
  RunLoop::setMain(&loop_);
  Clock::setCurrent(&clock_);
}

ScopedManualRunLoop::~ScopedManualRunLoop() {
  RunLoop::setMain(previousLoop_);
  Clock::setCurrent(previousClock_);
}

}  // namespace platform
