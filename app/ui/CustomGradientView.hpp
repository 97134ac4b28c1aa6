#pragma once

#include <vector>

#include <QColor>
#include <QWidget>

#include "app/ui/Layer.hpp"

namespace kestrova {

// A background of one solid colour or of the brand gradient, rebuilt at each
// layout so it always covers the bounds.
class CustomGradientView : public QWidget {
 public:
  struct Gradient {
    QRectF frame;
    std::vector<QColor> colors;
  };

  explicit CustomGradientView(QWidget* parent = nullptr) : QWidget(parent) {}

  // Stored only; they act at the next layout.
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double radius) { cornerRadius_ = radius; }
  bool isSolidColor() const { return isSolidColor_; }
  void setIsSolidColor(bool on) { isSolidColor_ = on; }
  QColor bgColor() const { return bgColor_; }
  void setBgColor(const QColor& color) { bgColor_ = color; }

  // The layout pass: drops the old gradient, then fills or adds one gradient.
  void layoutLayers();
  const std::vector<Gradient>& gradientLayers() const { return gradients_; }
  const Layer& layer() const { return layer_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  double cornerRadius_ = 0;
  bool isSolidColor_ = false;
  QColor bgColor_ = Qt::transparent;
  std::vector<Gradient> gradients_;
  Layer layer_;
};

// A view whose origin is the top left, as every Qt view's is; kept so that
// layouts naming it find it.
class FlipView : public QWidget {
 public:
  using QWidget::QWidget;
  bool isFlipped() const { return true; }
};

}  // namespace kestrova
