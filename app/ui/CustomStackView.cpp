#include "app/ui/CustomStackView.hpp"

#include <QPainter>

#include "app/ui/CustomView.hpp"

namespace kestrova {

CustomStackView::CustomStackView(Qt::Orientation orientation, QWidget* parent) : QWidget(parent) {
  stack_ = new QBoxLayout(orientation == Qt::Horizontal ? QBoxLayout::LeftToRight
                                                        : QBoxLayout::TopToBottom,
                          this);
  stack_->setContentsMargins(0, 0, 0, 0);
  updateLayer();
}

void CustomStackView::setBackgroundColor(std::optional<QColor> color) {
  backgroundColor_ = color;
  updateLayer();
}
void CustomStackView::setCornerRadius(double radius) {
  cornerRadius_ = radius;
  updateLayer();
}
void CustomStackView::setTopCorners(bool on) {
  topCorners_ = on;
  updateLayer();
}
void CustomStackView::setBottomCorners(bool on) {
  bottomCorners_ = on;
  updateLayer();
}
void CustomStackView::setLeftCorners(bool on) {
  leftCorners_ = on;
  updateLayer();
}
void CustomStackView::setBorderWidth(double width) {
  borderWidth_ = width;
  updateLayer();
}
void CustomStackView::setBorderColor(const QColor& color) {
  borderColor_ = color;
  updateLayer();
}

void CustomStackView::updateLayer() {
  layer_.fill = backgroundColor_;
  layer_.borderWidth = borderWidth_;
  layer_.borderColor = borderColor_;
  applyCornerRules(layer_, cornerRadius_, topCorners_, bottomCorners_);
  update();
}

void CustomStackView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  layer_.paint(painter, QRectF(rect()));
}

}  // namespace kestrova
