/*
 * Keeps a FIFO of tasks under mutex_ and starts the worker thread on the first async call. run
 * takes tasks one at a time and runs each outside the lock, so async never waits for a task.
 */
#include "helper/SerialQueue.hpp"

namespace kestrova::helper {

bool SerialQueue::async(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  if (stopped_) return false;
  tasks_.push_back(std::move(task));
  if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
  cv_.notify_one();
  return true;
}

void SerialQueue::stop() {
  std::thread thread;
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    tasks_.clear();
    thread = std::move(thread_);
    cv_.notify_all();
  }
  // A task that calls stop() on its own queue cannot join its own thread, so that thread is
  // detached instead.
  if (thread.joinable() && thread.get_id() != std::this_thread::get_id()) {
    thread.join();
  } else if (thread.joinable()) {
    thread.detach();
  }
}

void SerialQueue::run() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      cv_.wait(lock, [this] { return stopped_ || !tasks_.empty(); });
      if (stopped_) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}

}  // namespace kestrova::helper
