/*
 * Drives a callback from the main run loop. start arms a repeating ticker at about 60 frames a
 * second that reports eased progress, and a one-shot timer at the duration that sends the final
 * step and the completion. The timers' closures own the animation until finish or cancel. The
 * alpha helpers keep a widget's opacity in a graphics effect, which animateAlpha moves.
 */
#include "platform/widgets/Animation.hpp"

#include <algorithm>
#include <cmath>

#include <QGraphicsOpacityEffect>
#include <QPointer>

namespace platform::widgets {
namespace {
constexpr double kFrameInterval = 1.0 / 60.0;

double ease(double t, Animation::Timing timing) {
  t = std::clamp(t, 0.0, 1.0);
  if (timing == Animation::Timing::Linear) return t;
  // Smoothstep, 3t² − 2t³: t 0.25 gives 0.15625 and t 0.5 gives 0.5.
  return t * t * (3.0 - 2.0 * t);
}
}  // namespace

std::shared_ptr<Animation> Animation::start(double duration, std::function<void(double)> step,
                                            std::function<void()> done, Timing timing) {
  std::shared_ptr<Animation> animation(new Animation());
  auto& loop = RunLoop::main();
  animation->start_ = loop.now();
  animation->duration_ = std::max(0.0, duration);
  animation->timing_ = timing;
  animation->step_ = std::move(step);
  animation->done_ = std::move(done);
  // The timers hold the animation alive until it ends or is cancelled.
  animation->ticker_ = loop.scheduleRepeating(kFrameInterval, [animation] { animation->tick(); });
  animation->end_ = loop.postAfter(animation->duration_, [animation] { animation->finish(); });
  return animation;
}

Animation::~Animation() = default;

void Animation::tick() {
  if (finished_ || duration_ <= 0) return;
  const double t = (RunLoop::main().now() - start_) / duration_;
  // Progress at or past 1 is left to finish, which sends exactly 1; a zero duration gets only that
  // step.
  if (t < 1.0 && step_) step_(ease(t, timing_));
}

void Animation::finish() {
  if (finished_) return;
  finished_ = true;
  RunLoop::main().cancel(ticker_);
  if (step_) step_(1.0);
  // done is moved out and the members are cleared before it runs, so it can start another
  // animation without re-entering this one.
  auto done = std::move(done_);
  step_ = nullptr;
  done_ = nullptr;
  if (done) done();
}

void Animation::cancel() {
  if (finished_) return;
  finished_ = true;
  RunLoop::main().cancel(ticker_);
  RunLoop::main().cancel(end_);
  step_ = nullptr;
  done_ = nullptr;
}

double alpha(const QWidget* view) {
  if (!view) return 0;
  if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect())) {
    return effect->opacity();
  }
  // Without an opacity effect the view is fully opaque.
  return 1.0;
}

void setAlpha(QWidget* view, double value) {
  if (!view) return;
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect());
  if (!effect) {
    // setGraphicsEffect replaces, and Qt deletes, any other effect already on the view.
    effect = new QGraphicsOpacityEffect(view);
    view->setGraphicsEffect(effect);
  }
  effect->setOpacity(std::clamp(value, 0.0, 1.0));
}

std::shared_ptr<Animation> animateAlpha(QWidget* view, double to, double duration,
                                        std::function<void()> done) {
  QPointer<QWidget> target(view);
  const double from = alpha(view);
  return Animation::start(
      duration,
      [target, from, to](double p) {
        // The QPointer turns null if the widget is destroyed mid-animation, so later steps do
        // nothing; from 0.2 to 1.0 at p 0.5 gives 0.6.
        if (target) setAlpha(target, from + (to - from) * p);
      },
      std::move(done));
}

}  // namespace platform::widgets
