#include "platform/widgets/QtRunLoop.hpp"

#include <algorithm>
#include <cmath>

namespace platform::widgets {

QtRunLoop::QtRunLoop() : context_(std::make_unique<QObject>()) {}

// The timers are children of context_ and go with it; queued calls aimed at
// the context are dropped when it is destroyed.
QtRunLoop::~QtRunLoop() = default;

TimerId QtRunLoop::post(Task task) { return add(-1, 0, std::move(task)); }

TimerId QtRunLoop::postAfter(double seconds, Task task) {
  return add(std::max(0.0, seconds), 0, std::move(task));
}

TimerId QtRunLoop::scheduleRepeating(double interval, Task task) {
  interval = std::max(interval, 0.001);
  return add(interval, interval, std::move(task));
}

TimerId QtRunLoop::add(double delay, double interval, Task task) {
  TimerId id;
  {
    std::lock_guard lock(mutex_);
    id = nextId_++;
    entries_[id] = Entry{std::make_shared<Task>(std::move(task)), interval, nullptr};
  }
  // Timers must be created on the loop's thread; a queued call gets there
  // from any thread and keeps the order of plain posts.
  QMetaObject::invokeMethod(
      context_.get(), [this, id, delay] { delay < 0 ? fire(id) : arm(id, delay); },
      Qt::QueuedConnection);
  return id;
}

void QtRunLoop::arm(TimerId id, double delay) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(id);
  if (it == entries_.end()) return;  // cancelled before it was armed
  auto* timer = new QTimer(context_.get());
  timer->setTimerType(Qt::PreciseTimer);
  timer->setSingleShot(it->second.interval == 0);
  QObject::connect(timer, &QTimer::timeout, context_.get(), [this, id] { fire(id); });
  timer->start(static_cast<int>(std::lround(delay * 1000.0)));
  if (it->second.interval > 0) {
    timer->setInterval(static_cast<int>(std::lround(it->second.interval * 1000.0)));
  }
  it->second.timer = timer;
}

void QtRunLoop::fire(TimerId id) {
  std::shared_ptr<Task> task;
  {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(id);
    if (it == entries_.end()) return;
    task = it->second.task;
    if (it->second.interval == 0) {
      if (it->second.timer) it->second.timer->deleteLater();
      entries_.erase(it);
    }
  }
  // Run outside the lock: the task may post or cancel.
  if (task && *task) (*task)();
}

void QtRunLoop::cancel(TimerId id) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(id);
  if (it == entries_.end()) return;
  if (it->second.timer) {
    // Stopping must happen on the timer's thread; deleteLater is safe from
    // any thread and a late timeout finds no entry.
    it->second.timer->deleteLater();
  }
  entries_.erase(it);
}

double QtRunLoop::now() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

}  // namespace platform::widgets
