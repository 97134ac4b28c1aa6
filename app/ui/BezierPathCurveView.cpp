/*
 * Draws a curve that first grows from its start to its end and then shows its dashes flowing along
 * it. A paint pass that finds isFromDashboard set rebuilds the shape from the current properties
 * and starts two timed steps on the main run loop. The first is a drawing animation that raises
 * strokeEnd. After one duration comes a repeating 30 Hz ticker that moves dashPhase. Every
 * callback holds a copy of the shared alive flag and returns once the destructor clears it.
 */
#include "app/ui/BezierPathCurveView.hpp"

#include <cmath>
#include <numeric>

#include <QPainter>

namespace kestrova {

BezierPathCurveView::BezierPathCurveView(QWidget* parent) : QWidget(parent) {}

// Clearing the flag before cancelling makes any callback still queued return without touching this
// widget.
BezierPathCurveView::~BezierPathCurveView() {
  *alive_ = false;
  stopAnimations();
}

QPainterPath BezierPathCurveView::curvePath() const {
  QPainterPath path(startPoint);
  // Both control points are this one point. With start (0,100), end (200,100) and altitude 20 it
  // is (100,80), and the curve peaks at y 85, three quarters of the altitude above the line.
  const QPointF control((startPoint.x() + endPoint.x()) / 2.0, startPoint.y() - altitude);
  path.cubicTo(control, control, endPoint);
  return path;
}

void BezierPathCurveView::stopAnimations() {
  if (drawing_) drawing_->cancel();
  drawing_.reset();
  auto& loop = platform::RunLoop::main();
  if (dashStart_) loop.cancel(dashStart_);
  if (dashTicker_) loop.cancel(dashTicker_);
  dashStart_ = dashTicker_ = 0;
}

void BezierPathCurveView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (isFromDashboard) {
    isFromDashboard = false;
    stopAnimations();
    shapeLayer_ = ShapeLayer{curvePath(), color, thickness, dashPattern, 0, 0, {}};
    startAnimation();
  }
  // A fresh shape starts with strokeEnd 0, so nothing shows until the drawing animation's first
  // step.
  if (!shapeLayer_ || shapeLayer_->strokeEnd <= 0) return;

  // Only the drawn part of the curve, sampled along its length.
  const auto& shape = *shapeLayer_;
  QPainterPath drawn(shape.path.pointAtPercent(0));
  constexpr int kSamples = 64;
  for (int i = 1; i <= kSamples; ++i) {
    drawn.lineTo(shape.path.pointAtPercent(shape.strokeEnd * i / kSamples));
  }
  QPen pen(shape.strokeColor, shape.lineWidth);
  if (!shape.dashPattern.empty() && shape.lineWidth > 0) {
    QList<qreal> dashes;
    for (double d : shape.dashPattern) dashes << d / shape.lineWidth;  // Qt counts in widths
    pen.setDashPattern(dashes);
    pen.setDashOffset(shape.dashPhase / shape.lineWidth);
  }
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(drawn);
}

void BezierPathCurveView::startAnimation() {
  auto alive = alive_;
  shapeLayer_->animationKeys.insert("lineDrawing");
  drawing_ = platform::widgets::Animation::start(duration, [this, alive](double p) {
    if (!*alive || !shapeLayer_) return;
    shapeLayer_->strokeEnd = p;  // kept at its end state
    update();
  });

  // Once drawn, the dashes flow: phase from the pattern's length to 0 over
  // `duration`, repeated for ever.
  auto& loop = platform::RunLoop::main();
  dashStart_ = loop.postAfter(duration, [this, alive] {
    if (!*alive || !shapeLayer_) return;
    dashStart_ = 0;
    shapeLayer_->animationKeys.insert("dash");
    const double total = std::accumulate(dashPattern.begin(), dashPattern.end(), 0.0);
    const double begin = platform::RunLoop::main().now();
    const double period = duration > 0 ? duration : 1.0;
    dashTicker_ = platform::RunLoop::main().scheduleRepeating(1.0 / 30.0, [this, alive, total, begin, period] {
      if (!*alive || !shapeLayer_) return;
      // Example: 3 s after the start with a 2 s period, t is 0.5 and the phase is half the
      // pattern's total, which is 4 for the default {4,4}.
      const double t = std::fmod(platform::RunLoop::main().now() - begin, period) / period;
      shapeLayer_->dashPhase = total * (1.0 - t);
      update();
    });
  });
}

}  // namespace kestrova
