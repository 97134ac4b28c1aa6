#pragma once

#include <optional>

#include <QColor>
#include <QPointF>
#include <QWidget>

#include "app/ui/Layer.hpp"

namespace kestrova {

// Rounds `radius` onto the top corners, else the bottom ones, else keeps the
// layer's corner mask: the rule of the rounded container views.
void applyCornerRules(Layer& layer, double radius, bool topCorners, bool bottomCorners);
// Gives a view the shadow its layer describes (an empty one when unset).
void applyShadowEffect(QWidget* view, const Layer& layer);

// A container that draws a rounded, bordered, optionally shadowed card.
class CustomView : public QWidget {
 public:
  explicit CustomView(QWidget* parent = nullptr);

  std::optional<QColor> backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(std::optional<QColor> color);
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double radius);
  bool topCorners() const { return topCorners_; }
  void setTopCorners(bool on);
  bool bottomCorners() const { return bottomCorners_; }
  void setBottomCorners(bool on);
  double borderWidth() const { return borderWidth_; }
  void setBorderWidth(double width);
  QColor borderColor() const { return borderColor_; }
  void setBorderColor(const QColor& color);

  bool shouldAddShadow() const { return shouldAddShadow_; }
  void setShouldAddShadow(bool on);
  QPointF shadowOffset() const { return shadowOffset_; }
  void setShadowOffset(QPointF offset);
  double shadowRadius() const { return shadowRadius_; }
  void setShadowRadius(double radius);
  QColor shadowColor() const { return shadowColor_; }
  void setShadowColor(const QColor& color);

  const Layer& layer() const { return layer_; }
  Layer& layer() { return layer_; }
  // Brings the layer in line with the properties.
  virtual void updateLayer();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void applyShadow();

  std::optional<QColor> backgroundColor_;
  double cornerRadius_ = 0;
  bool topCorners_ = false;
  bool bottomCorners_ = false;
  double borderWidth_ = 0;
  QColor borderColor_ = Qt::transparent;
  bool shouldAddShadow_ = false;
  QPointF shadowOffset_;
  double shadowRadius_ = 0;
  QColor shadowColor_ = QColor::fromRgbF(0.1, 0.1, 0.1, 1.0);
  Layer layer_;
};

}  // namespace kestrova
