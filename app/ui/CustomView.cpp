#include "app/ui/CustomView.hpp"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QPainter>

namespace kestrova {

void applyCornerRules(Layer& layer, double radius, bool topCorners, bool bottomCorners) {
  layer.cornerRadius = radius;
  if (topCorners) {
    layer.maskedCorners = Layer::kTopCorners;
  } else if (bottomCorners) {
    layer.maskedCorners = Layer::kBottomCorners;
  }
}

void applyShadowEffect(QWidget* view, const Layer& layer) {
  auto* effect = qobject_cast<QGraphicsDropShadowEffect*>(view->graphicsEffect());
  if (!effect) {
    effect = new QGraphicsDropShadowEffect(view);
    view->setGraphicsEffect(effect);
  }
  effect->setOffset(layer.shadowOffset);
  effect->setBlurRadius(layer.shadowRadius * 2.0);
  effect->setColor(layer.shadowColor);
}

CustomView::CustomView(QWidget* parent) : QWidget(parent) { updateLayer(); }

void CustomView::setBackgroundColor(std::optional<QColor> color) {
  backgroundColor_ = color;
  // The redisplay runs the layer update, which takes the new fill.
  updateLayer();
}
void CustomView::setCornerRadius(double radius) {
  cornerRadius_ = radius;
  updateLayer();
}
void CustomView::setTopCorners(bool on) {
  topCorners_ = on;
  updateLayer();
}
void CustomView::setBottomCorners(bool on) {
  bottomCorners_ = on;
  updateLayer();
}
void CustomView::setBorderWidth(double width) {
  borderWidth_ = width;
  updateLayer();
}
void CustomView::setBorderColor(const QColor& color) {
  borderColor_ = color;
  updateLayer();
}
void CustomView::setShouldAddShadow(bool on) {
  shouldAddShadow_ = on;
  if (on) applyShadow();
}
void CustomView::setShadowOffset(QPointF offset) {
  shadowOffset_ = offset;
  if (shouldAddShadow_) applyShadow();
}
void CustomView::setShadowRadius(double radius) {
  shadowRadius_ = radius;
  if (shouldAddShadow_) applyShadow();
}
void CustomView::setShadowColor(const QColor& color) {
  shadowColor_ = color;
  if (shouldAddShadow_) applyShadow();
}

void CustomView::updateLayer() {
  layer_.fill = backgroundColor_;
  layer_.borderWidth = borderWidth_;
  layer_.borderColor = borderColor_;
  applyCornerRules(layer_, cornerRadius_, topCorners_, bottomCorners_);
  update();
}

void CustomView::applyShadow() {
  layer_.hasShadow = true;
  layer_.shadowOffset = shadowOffset_;
  layer_.shadowRadius = shadowRadius_;
  layer_.shadowColor = shadowColor_;
  applyShadowEffect(this, layer_);
}

void CustomView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  layer_.paint(painter, QRectF(rect()));
}

void CustomView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A change of appearance (palette or style) recolours the shadow.
  if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) &&
      shouldAddShadow_) {
    applyShadow();
  }
}

}  // namespace kestrova
