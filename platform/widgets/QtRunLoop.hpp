#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>

#include <QObject>
#include <QTimer>

#include "platform/foundation/RunLoop.hpp"

namespace platform::widgets {

// The application's main run loop on Qt's event loop. Construct it on the GUI
// thread; every member may then be called from any thread, and every task
// runs on the GUI thread.
class QtRunLoop final : public RunLoop {
 public:
  QtRunLoop();
  ~QtRunLoop() override;
  QtRunLoop(const QtRunLoop&) = delete;
  QtRunLoop& operator=(const QtRunLoop&) = delete;

  TimerId post(Task task) override;
  TimerId postAfter(double seconds, Task task) override;
  TimerId scheduleRepeating(double interval, Task task) override;
  void cancel(TimerId id) override;
  double now() const override;

 private:
  struct Entry {
    std::shared_ptr<Task> task;
    double interval = 0;  // 0: one shot
    QTimer* timer = nullptr;  // owned by context_
  };

  TimerId add(double delay, double interval, Task task);
  void arm(TimerId id, double delay);
  void fire(TimerId id);

  std::unique_ptr<QObject> context_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  mutable std::mutex mutex_;
  TimerId nextId_ = 1;
  std::map<TimerId, Entry> entries_;
};

}  // namespace platform::widgets
