/*
 * Turns a layer's shadow values into the view's drop shadow effect, and a container style into the
 * layer's fill, border and corners.
 */
#include "app/ui/StyledContainer.hpp"

#include <QGraphicsDropShadowEffect>

namespace kestrova {

void applyShadowEffect(QWidget* view, const Layer& layer) {
  // An existing drop shadow is reused, so repeated calls update one effect instead of creating
  // another.
  auto* effect = qobject_cast<QGraphicsDropShadowEffect*>(view->graphicsEffect());
  if (!effect) {
    effect = new QGraphicsDropShadowEffect(view);
    view->setGraphicsEffect(effect);
  }
  effect->setOffset(layer.shadowOffset);
  effect->setBlurRadius(layer.shadowRadius * 2.0);
  effect->setColor(layer.shadowColor);
}

void ContainerStyle::applyTo(Layer& layer) const {
  layer.fill = backgroundColor;
  layer.borderWidth = borderWidth;
  layer.borderColor = borderColor;
  layer.cornerRadius = cornerRadius;
  // When both flags are set, topCorners wins.
  if (topCorners) {
    layer.maskedCorners = Layer::kTopCorners;
  } else if (bottomCorners) {
    layer.maskedCorners = Layer::kBottomCorners;
  }
}

}  // namespace kestrova
