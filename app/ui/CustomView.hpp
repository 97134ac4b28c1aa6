#pragma once

#include <utility>

#include <QColor>
#include <QPointF>
#include <QWidget>

#include "app/ui/StyledContainer.hpp"

namespace kestrova {

// A container that draws a rounded, bordered, optionally shadowed card.
class CustomView : public StyledContainer<QWidget> {
 public:
  explicit CustomView(QWidget* parent = nullptr);

  bool shouldAddShadow() const { return shouldAddShadow_; }
  void setShouldAddShadow(bool on) { reshadow(shouldAddShadow_, on); }
  QPointF shadowOffset() const { return shadowOffset_; }
  void setShadowOffset(QPointF offset) { reshadow(shadowOffset_, offset); }
  double shadowRadius() const { return shadowRadius_; }
  void setShadowRadius(double radius) { reshadow(shadowRadius_, radius); }
  QColor shadowColor() const { return shadowColor_; }
  void setShadowColor(const QColor& color) { reshadow(shadowColor_, color); }

  using StyledContainer::layer;
  Layer& layer() { return mutableLayer(); }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  // The shadow properties act only while the view is asked for a shadow.
  template <class T>
  void reshadow(T& property, T value) {
    property = std::move(value);
    if (shouldAddShadow_) applyShadow();
  }
  void applyShadow();

  bool shouldAddShadow_ = false;
  QPointF shadowOffset_;
  double shadowRadius_ = 0;
  QColor shadowColor_ = QColor::fromRgbF(0.1, 0.1, 0.1, 1.0);
};

}  // namespace kestrova
