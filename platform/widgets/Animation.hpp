#pragma once

#include <functional>
#include <memory>

#include <QWidget>

#include "platform/foundation/RunLoop.hpp"

namespace platform::widgets {

// A timed animation driven by the main run loop, so it runs on Qt's loop in
// the application and on the virtual clock in tests. `step` receives the
// eased progress from 0 to 1; `done` runs once, `duration` seconds after the
// start, after the last step with progress 1.
class Animation {
 public:
  enum class Timing { Linear, EaseInEaseOut };

  static std::shared_ptr<Animation> start(double duration, std::function<void(double)> step,
                                          std::function<void()> done = {},
                                          Timing timing = Timing::EaseInEaseOut);
  ~Animation();
  // Stops without the final step or the completion.
  void cancel();
  bool finished() const { return finished_; }

 private:
  Animation() = default;
  void tick();
  void finish();

  double start_ = 0;
  double duration_ = 0;
  Timing timing_ = Timing::EaseInEaseOut;
  std::function<void(double)> step_;
  std::function<void()> done_;
  TimerId ticker_ = 0;
  TimerId end_ = 0;
  bool finished_ = false;
};

// A view's alpha (0…1), kept in an opacity effect as the view's layer would.
double alpha(const QWidget* view);
void setAlpha(QWidget* view, double value);
// Animates the alpha from its current value; `done` runs at the end.
std::shared_ptr<Animation> animateAlpha(QWidget* view, double to, double duration,
                                        std::function<void()> done = {});

}  // namespace platform::widgets
