/*
 * Runs tasks from a shared timer queue and poll(2) watchers on the thread that calls run().
 * Posting, watching, unwatching and stopping write to an eventfd, so a poll already blocked wakes
 * and rebuilds its descriptor list and timeout. Each pass first runs every timer due now, then
 * polls the wake descriptor and the watched ones until the next due time.
 */
#include "platform/foundation/PollRunLoop.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace platform {

PollRunLoop::PollRunLoop() { wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }

PollRunLoop::~PollRunLoop() {
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

double PollRunLoop::now() const {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

TimerId PollRunLoop::post(Task task) {
  auto id = timers_.add(now(), 0, std::move(task));
  wake();
  return id;
}

TimerId PollRunLoop::postAfter(double seconds, Task task) {
  auto id = timers_.add(now() + std::max(0.0, seconds), 0, std::move(task));
  wake();
  return id;
}

TimerId PollRunLoop::scheduleRepeating(double interval, Task task) {
  // A non-positive interval would make the timer queue treat the entry as one-shot; one
  // millisecond keeps it repeating.
  double period = interval > 0 ? interval : 1e-3;
  auto id = timers_.add(now() + period, period, std::move(task));
  wake();
  return id;
}

void PollRunLoop::cancel(TimerId id) { timers_.cancel(id); }

void PollRunLoop::watch(int fd, short events, FdHandler handler) {
  {
    std::lock_guard lock(watchMutex_);
    watchers_[fd] = {events, std::move(handler)};
  }
  wake();
}

void PollRunLoop::unwatch(int fd) {
  {
    std::lock_guard lock(watchMutex_);
    watchers_.erase(fd);
  }
  wake();
}

void PollRunLoop::stop() {
  stopped_.store(true);
  wake();
}

void PollRunLoop::wake() {
  uint64_t one = 1;
  [[maybe_unused]] auto n = ::write(wakeFd_, &one, sizeof one);
}

void PollRunLoop::drainWake() {
  uint64_t value;
  // The descriptor is non-blocking, so reading stops once the counter has been emptied.
  while (::read(wakeFd_, &value, sizeof value) > 0) {
  }
}

void PollRunLoop::run() {
  // A stop() that came before run() ends it at once; the flag is cleared on
  // the way out so the loop can run again.
  struct ClearOnExit {
    std::atomic<bool>& flag;
    ~ClearOnExit() { flag.store(false); }
  } clear{stopped_};
  while (!stopped_.load()) {
    while (auto due = timers_.takeDue(now())) {
      due->second();
      // Checked after each task, so a task that calls stop() ends the loop before later due tasks
      // run.
      if (stopped_.load()) return;
    }
    std::vector<pollfd> fds{{wakeFd_, POLLIN, 0}};
    {
      std::lock_guard lock(watchMutex_);
      for (auto& [fd, w] : watchers_) fds.push_back({fd, w.first, 0});
    }
    int timeoutMs = -1;
    if (auto next = timers_.nextDue()) {
      // Rounded up so poll never returns before the timer is due: 2.3 ms left gives a 3 ms
      // timeout.
      timeoutMs = static_cast<int>(std::ceil(std::max(0.0, *next - now()) * 1000.0));
    }
    int ready = ::poll(fds.data(), fds.size(), timeoutMs);
    // A timeout or a failed poll goes straight back to run the timers that are due by now.
    if (ready <= 0) continue;
    if (fds[0].revents) drainWake();
    for (size_t i = 1; i < fds.size() && !stopped_.load(); ++i) {
      if (!fds[i].revents) continue;
      FdHandler handler;
      {
        std::lock_guard lock(watchMutex_);
        auto it = watchers_.find(fds[i].fd);
        if (it == watchers_.end()) continue;  // unwatched by an earlier handler
        handler = it->second.second;
      }
      handler(fds[i].revents);
    }
  }
}

}  // namespace platform
