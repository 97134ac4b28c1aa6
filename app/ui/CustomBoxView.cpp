#include "app/ui/CustomBoxView.hpp"

#include <QPainter>

#include "app/ui/CustomView.hpp"
#include "platform/widgets/Assets.hpp"

namespace kestrova {

CustomBoxView::CustomBoxView(QWidget* parent) : QFrame(parent) { setFrameShape(QFrame::NoFrame); }

void CustomBoxView::setIsAddShadow(bool on) {
  isAddShadow_ = on;
  if (!on) return;
  layer_.hasShadow = true;  // the default, empty shadow
  applyShadowEffect(this, layer_);
  layer_.borderWidth = 0.5;
  layer_.borderColor = Qt::darkGray;
  update();
}

void CustomBoxView::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter painter(this);
  layer_.paint(painter, QRectF(rect()));
}

CustomBoxView2::CustomBoxView2(QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::NoFrame);
  updateLayer();
}

void CustomBoxView2::setBackgroundColor(std::optional<QColor> color) {
  backgroundColor_ = color;
  update();
}
void CustomBoxView2::setBackgroundImagee(std::optional<QPixmap> image) {
  layer_.contents = std::move(image);
  update();
}
void CustomBoxView2::setTopCorners(bool on) {
  topCorners_ = on;
  updateLayer();
}
void CustomBoxView2::setBottomCorners(bool on) {
  bottomCorners_ = on;
  updateLayer();
}
void CustomBoxView2::setLeftCorners(bool on) {
  leftCorners_ = on;
  updateLayer();
}
void CustomBoxView2::setIsAddShadow(bool on) {
  isAddShadow_ = on;
  if (!on) return;
  layer_.hasShadow = true;
  layer_.shadowOffset = QPointF(0, 0);
  layer_.shadowRadius = 20;
  layer_.shadowColor = QColor::fromRgbF(0, 0, 0, 0.08);
  applyShadowEffect(this, layer_);
}

void CustomBoxView2::updateLayer() {
  layer_.fill = platform::widgets::Assets::color("BottomColor");
  if (topCorners_ && bottomCorners_) {
    layer_.cornerRadius = kCornerRadius;
    layer_.maskedCorners = Layer::kAllCorners;
  } else if (topCorners_) {
    layer_.cornerRadius = kCornerRadius;
    layer_.maskedCorners = Layer::kTopCorners;
  } else if (bottomCorners_) {
    layer_.cornerRadius = kCornerRadius;
    layer_.maskedCorners = Layer::kBottomCorners;
  }
  update();
}

void CustomBoxView2::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  layer_.paint(painter, QRectF(rect()));
}

}  // namespace kestrova
