#include "app/ui/CustomView.hpp"

#include <QEvent>

namespace kestrova {

CustomView::CustomView(QWidget* parent) : StyledContainer(parent) {}

void CustomView::applyShadow() {
  Layer& shadowed = mutableLayer();
  shadowed.shadowOffset = shadowOffset_;
  shadowed.shadowRadius = shadowRadius_;
  shadowed.shadowColor = shadowColor_;
  applyLayerShadow();
}

void CustomView::changeEvent(QEvent* event) {
  StyledContainer::changeEvent(event);
  // A change of appearance (palette or style) recolours the shadow.
  if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) &&
      shouldAddShadow_) {
    applyShadow();
  }
}

}  // namespace kestrova
