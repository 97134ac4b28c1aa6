/*
 * Builds the edge-to-edge box layout that stack and tab views share, gives each stack view one at
 * construction, and makes the corner flag only refresh the layer.
 */
#include "app/ui/CustomStackView.hpp"

namespace kestrova {

QBoxLayout* makeStackLayout(Qt::Orientation orientation, QWidget* owner) {
  auto* stack = new QBoxLayout(
      orientation == Qt::Horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, owner);
  stack->setContentsMargins(0, 0, 0, 0);
  return stack;
}

CustomStackView::CustomStackView(Qt::Orientation orientation, QWidget* parent)
    : StyledContainer(parent), stack_(makeStackLayout(orientation, this)) {}

void CustomStackView::setLeftCorners(bool on) {
  leftCorners_ = on;
  updateLayer();
}

}  // namespace kestrova
