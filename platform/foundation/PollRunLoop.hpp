#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>

#include "platform/foundation/RunLoop.hpp"

namespace platform {

// A run loop over poll(2) for the small programs without Qt (helper,
// launcher): tasks, timers on the monotonic clock, and file-descriptor
// watchers. run() returns after stop().
class PollRunLoop final : public RunLoop {
 public:
  using FdHandler = std::function<void(short revents)>;

  PollRunLoop();
  ~PollRunLoop() override;
  PollRunLoop(const PollRunLoop&) = delete;
  PollRunLoop& operator=(const PollRunLoop&) = delete;

  TimerId post(Task task) override;
  TimerId postAfter(double seconds, Task task) override;
  TimerId scheduleRepeating(double interval, Task task) override;
  void cancel(TimerId id) override;
  double now() const override;

  // Calls the handler on the loop's thread whenever poll reports `events`
  // (POLLIN, POLLOUT) on the descriptor. One watcher per descriptor.
  void watch(int fd, short events, FdHandler handler);
  void unwatch(int fd);

  void run();
  // Safe from any thread and from signal-free contexts.
  void stop();

 private:
  void wake();
  void drainWake();

  TimerQueue timers_;
  std::mutex watchMutex_;
  std::map<int, std::pair<short, FdHandler>> watchers_;
  std::atomic<bool> stopped_{false};
  int wakeFd_ = -1;
};

}  // namespace platform
