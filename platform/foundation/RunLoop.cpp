/*
 * Holds the process-wide main loop pointer and implements the timer queue that loops share. The
 * queue keeps two maps under one mutex: order_ sorts ids by due time and sequence, and entries_
 * finds an id's entry together with its order key, so cancel can remove both without a scan.
 */
#include "platform/foundation/RunLoop.hpp"

#include <atomic>

#include "platform/foundation/ManualRunLoop.hpp"

namespace platform {

namespace {
std::atomic<RunLoop*>& installedMain() {
  static std::atomic<RunLoop*> loop{nullptr};
  return loop;
}
}  // namespace

RunLoop& RunLoop::main() {
  if (RunLoop* loop = installedMain().load()) return *loop;
  // Used until setMain installs a loop; setMain(nullptr) returns to it.
  static ManualRunLoop fallback;
  return fallback;
}

void RunLoop::setMain(RunLoop* loop) { installedMain().store(loop); }

TimerId TimerQueue::add(double due, double interval, RunLoop::Task task) {
  std::lock_guard lock(mutex_);
  TimerId id = nextId_++;
  // The rising sequence orders entries with the same due time by insertion, so tasks posted
  // together run first in, first out.
  auto key = std::make_pair(due, sequence_++);
  order_.emplace(key, id);
  entries_.emplace(id, std::make_pair(key, Entry{due, interval, std::move(task)}));
  return id;
}

void TimerQueue::cancel(TimerId id) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(id);
  if (it == entries_.end()) return;
  order_.erase(it->second.first);
  entries_.erase(it);
}

std::optional<double> TimerQueue::nextDue() const {
  std::lock_guard lock(mutex_);
  if (order_.empty()) return std::nullopt;
  return order_.begin()->first.first;
}

std::optional<std::pair<TimerId, RunLoop::Task>> TimerQueue::takeDue(double time) {
  std::lock_guard lock(mutex_);
  if (order_.empty() || order_.begin()->first.first > time) return std::nullopt;
  TimerId id = order_.begin()->second;
  order_.erase(order_.begin());
  auto node = entries_.extract(id);
  Entry& entry = node.mapped().second;
  if (entry.interval > 0) {
    // Keep the timer: the next period counts from this one's due time.
    RunLoop::Task copy = entry.task;
    Entry next{entry.due + entry.interval, entry.interval, std::move(entry.task)};
    auto key = std::make_pair(next.due, sequence_++);
    order_.emplace(key, id);
    entries_.emplace(id, std::make_pair(key, std::move(next)));
    return std::make_pair(id, std::move(copy));
  }
  return std::make_pair(id, std::move(entry.task));
}

bool TimerQueue::empty() const {
  std::lock_guard lock(mutex_);
  return order_.empty();
}

std::size_t TimerQueue::size() const {
  std::lock_guard lock(mutex_);
  return order_.size();
}

}  // namespace platform
