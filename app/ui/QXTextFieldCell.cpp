/*
 * Colours the placeholder through the palette and centres the text's rectangle vertically.
 */
#include "app/ui/QXTextFieldCell.hpp"

namespace kestrova {

void QXTextFieldCell::setPlaceholderTextColor(std::optional<QColor> color) {
  placeholderTextColor_ = color;
  if (!color) return;
  QPalette palette = this->palette();
  palette.setColor(QPalette::PlaceholderText, *color);
  setPalette(palette);
}

QRectF QXTextFieldCell::drawingRect(const QRectF& inherited, double naturalHeight) {
  if (inherited.height() <= naturalHeight) return inherited;
  QRectF rect = inherited;
  // Example: a 30-high rect at top 0 with natural height 20 moves to top 5 and becomes 20 high; a
  // rect 20 high or less comes back unchanged.
  rect.moveTop(inherited.top() + (inherited.height() - naturalHeight) / 2.0);
  rect.setHeight(naturalHeight);
  return rect;
}

}  // namespace kestrova
