/*
 * Two framed boxes that draw through their layer. CustomBoxView adds a thin grey border to a
 * default shadow on request. CustomBoxView2 is a card whose fill and rounded corners updateLayer
 * recomputes whenever a corner flag changes.
 */
#include "app/ui/CustomBoxView.hpp"

#include "platform/widgets/Assets.hpp"

namespace kestrova {

CustomBoxView::CustomBoxView(QWidget* parent) : LayerView(parent) { setFrameShape(QFrame::NoFrame); }

void CustomBoxView::setIsAddShadow(bool on) {
  isAddShadow_ = on;
  // Turning the shadow off only records the flag; a border and shadow already applied stay.
  if (!on) return;
  applyLayerShadow();  // the default, empty shadow
  mutableLayer().borderWidth = 0.5;
  mutableLayer().borderColor = QColor::fromRgbF(1.0 / 3, 1.0 / 3, 1.0 / 3);  // system dark grey
  update();
}

void CustomBoxView::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  paintLayer();
}

CustomBoxView2::CustomBoxView2(QWidget* parent) : LayerView(parent) {
  setFrameShape(QFrame::NoFrame);
  // Runs once, so a new card already has its fill and, with both default flags true, all four
  // corners rounded 12.
  updateLayer();
}

void CustomBoxView2::setBackgroundColor(std::optional<QColor> color) {
  backgroundColor_ = color;
  update();
}
void CustomBoxView2::setBackgroundImagee(std::optional<QPixmap> image) {
  mutableLayer().contents = std::move(image);
  update();
}
void CustomBoxView2::setIsAddShadow(bool on) {
  isAddShadow_ = on;
  if (!on) return;
  // The shadow's offset, radius and colour are set first and then applied.
  Layer& shadowed = mutableLayer();
  shadowed.shadowOffset = QPointF(0, 0);
  shadowed.shadowRadius = 20;
  shadowed.shadowColor = QColor::fromRgbF(0, 0, 0, 0.08);
  applyLayerShadow();
}

void CustomBoxView2::updateLayer() {
  Layer& card = mutableLayer();
  card.fill = platform::widgets::Assets::color("BottomColor");
  // Unlike the other containers, both flags together round all four corners.
  if (topCorners_ || bottomCorners_) {
    card.cornerRadius = kCornerRadius;
    card.maskedCorners = topCorners_ && bottomCorners_ ? Layer::kAllCorners
                         : topCorners_                ? Layer::kTopCorners
                                                      : Layer::kBottomCorners;
  }
  update();
}

}  // namespace kestrova
