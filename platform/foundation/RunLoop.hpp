#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

namespace platform {

using TimerId = std::uint64_t;

// The main queue: tasks and timers run one at a time on the thread that runs
// the loop. Every member is safe to call from any thread.
class RunLoop {
 public:
  using Task = std::function<void()>;

  virtual ~RunLoop() = default;

  // Runs the task on the loop's thread as soon as possible, after the tasks
  // posted before it.
  virtual TimerId post(Task task) = 0;
  // Runs the task once, `seconds` from now.
  virtual TimerId postAfter(double seconds, Task task) = 0;
  // Runs the task every `interval` seconds until cancelled.
  virtual TimerId scheduleRepeating(double interval, Task task) = 0;
  // Cancels a pending task or a repeating timer; unknown ids are ignored.
  virtual void cancel(TimerId id) = 0;
  // Monotonic seconds of this loop (virtual in tests).
  virtual double now() const = 0;

  // The process-wide main loop. Until a program installs its own, this is a
  // manual loop that runs only when a test drives it.
  static RunLoop& main();
  static void setMain(RunLoop* loop);
};

// Ordered timers keyed by due time, shared by the loops that keep their own
// queue (the manual loop and the poll loop).
class TimerQueue {
 public:
  struct Entry {
    double due;
    double interval;  // 0: one shot
    RunLoop::Task task;
  };

  TimerId add(double due, double interval, RunLoop::Task task);
  void cancel(TimerId id);
  // The earliest due time, if any.
  std::optional<double> nextDue() const;
  // Removes and returns the earliest entry due at or before `time`; a
  // repeating entry is put back for its next period.
  std::optional<std::pair<TimerId, RunLoop::Task>> takeDue(double time);
  bool empty() const;
  std::size_t size() const;

 private:
  mutable std::mutex mutex_;
  TimerId nextId_ = 1;
  std::uint64_t sequence_ = 0;
  // (due, sequence) keeps posts in order when they are due together.
  std::map<std::pair<double, std::uint64_t>, TimerId> order_;
  std::map<TimerId, std::pair<std::pair<double, std::uint64_t>, Entry>> entries_;
};

}  // namespace platform
