#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QWidget>

#include "platform/foundation/RunLoop.hpp"
#include "platform/widgets/Animation.hpp"

namespace kestrova {

// A dashed curve that draws itself from start to end and then lets its
// dashes flow along it without end.
class BezierPathCurveView : public QWidget {
 public:
  // The drawn curve: what a shape layer would hold.
  struct ShapeLayer {
    QPainterPath path;
    QColor strokeColor;
    double lineWidth = 0;
    std::vector<double> dashPattern;
    double strokeEnd = 0;
    double dashPhase = 0;
    std::set<std::string> animationKeys;  // "lineDrawing", then "dash"
  };

  explicit BezierPathCurveView(QWidget* parent = nullptr);
  ~BezierPathCurveView() override;

  QPointF startPoint{0, 0};
  QPointF endPoint{0, 0};
  QColor color = Qt::black;
  double duration = 2.0;
  double altitude = 20.0;
  double thickness = 3.0;
  std::vector<double> dashPattern{4, 4};
  // Set by the screen that wants the curve; cleared by the next drawing pass.
  bool isFromDashboard = false;

  const std::optional<ShapeLayer>& shapeLayer() const { return shapeLayer_; }
  // The curve through the control points above the start (y grows downwards).
  QPainterPath curvePath() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void startAnimation();
  void stopAnimations();

  std::optional<ShapeLayer> shapeLayer_;
  std::shared_ptr<platform::widgets::Animation> drawing_;
  platform::TimerId dashStart_ = 0;
  platform::TimerId dashTicker_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrova
