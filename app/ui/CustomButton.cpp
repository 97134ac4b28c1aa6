/*
 * Paints the button in three stages. First come its layer's fill and corners, then any gradient
 * layers clipped to the layer's outline. Last is only the label, drawn through the current style
 * so the text sits above both.
 */
#include "app/ui/CustomButton.hpp"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace kestrova {

CustomButton::CustomButton(QWidget* parent) : QPushButton(parent) { setFlat(true); }

void CustomButton::setBackgroundColor(std::optional<QColor> color) {
  backgroundColor_ = color;
  layer_.fill = color;
  update();
}

void CustomButton::setRoundCorners(bool on) {
  roundCorners_ = on;
  // Uses the height at this moment: a 44-high button gets radius 4.4, and later resizes don't
  // change it. false leaves the old radius in place.
  if (on) layer_.cornerRadius = height() / 10.0;
  update();
}

void CustomButton::setEnableGradient(bool on) {
  enableGradient_ = on;
  if (!on) return;
  // Twice the button's size, centred on it, so the stretched gradient covers it.
  const QRectF frame = QRectF(rect()).adjusted(-width() / 2.0, -height() / 2.0, width() / 2.0,
                                               height() / 2.0);
  // Each true call appends one more gradient, and false removes none. For a 200×40 button the
  // frame runs from (-100,-20) to (300,60), so the stops run from x 80 to x 280.
  gradients_.push_back({frame, {QColor::fromRgbF(0.02, 0.396, 0.98), QColor::fromRgbF(0.086, 0.686, 0.988)}});
  update();
}

void CustomButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF bounds(rect());
  layer_.paint(painter, bounds);
  if (!gradients_.empty()) {
    painter.save();
    // Gradients outside the rounded outline are cut away, so corners stay round.
    painter.setClipPath(layer_.outline(bounds));
    for (const auto& g : gradients_) {
      // Horizontal from 45 % to 95 % of the layer, as the call-to-action art has it.
      QLinearGradient brush(g.frame.left() + g.frame.width() * 0.45, 0,
                            g.frame.left() + g.frame.width() * 0.95, 0);
      brush.setColorAt(0, g.colors.front());
      brush.setColorAt(1, g.colors.back());
      painter.fillRect(g.frame, brush);
    }
    painter.restore();
  }
  QStyleOptionButton option;
  initStyleOption(&option);
  option.features |= QStyleOptionButton::Flat;
  style()->drawControl(QStyle::CE_PushButtonLabel, &option, &painter, this);
}

}  // namespace kestrova
