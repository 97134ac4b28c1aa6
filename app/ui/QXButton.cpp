/*
 * Keeps a push button's icon, title colour, fill, corner radius and cursor in step with its
 * properties. While tracking is on, enter and leave events swap between the hover and normal
 * icons, and a click can put the normal icon back. The colour and radius setters all go through
 * restyle, which rebuilds one style sheet from every stored value.
 */
#include "app/ui/QXButton.hpp"

namespace kestrova {

QXButton::QXButton(QWidget* parent) : QPushButton(parent) {
  // Connected first, so the image is back before any other receiver acts.
  connect(this, &QPushButton::clicked, this, [this] {
    // With tracking on and this flag off, a click leaves the hover image showing until the pointer
    // leaves.
    if (revertOnClick_) showImage(normalImage_);
  });
}

void QXButton::setHoverable(bool on) {
  hoverable_ = on;
  trackingArea_ = on;
  setAttribute(Qt::WA_Hover, on);
}

void QXButton::enterEvent(QEnterEvent* event) {
  QPushButton::enterEvent(event);
  if (trackingArea_) showImage(hoverImage_);
}

void QXButton::leaveEvent(QEvent* event) {
  QPushButton::leaveEvent(event);
  if (trackingArea_) showImage(normalImage_);
}

// An unset image clears the icon rather than keeping the one shown before.
void QXButton::showImage(const std::optional<QIcon>& image) { setIcon(image.value_or(QIcon())); }

void QXButton::setCornerRadius(double radius) {
  cornerRadius_ = radius;
  restyle();
}

void QXButton::setTitleColor(std::optional<QColor> color) {
  titleColor_ = color;
  renderTitle();
}

void QXButton::setTitle(const QString& title) {
  setText(title);
  // Without a title colour the sheet holds no colour rule, so plain text needs no restyle.
  if (titleColor_) renderTitle();
}

void QXButton::renderTitle() { restyle(); }

void QXButton::setPointingHandCursor(bool on) {
  pointingHandCursor_ = on;
  if (on) setCursor(Qt::PointingHandCursor);
  else unsetCursor();
}

void QXButton::setBackgroundColor(std::optional<QColor> color) {
  backgroundColor_ = color;
  restyle();
}

void QXButton::restyle() {
  // Title colour, fill and corners through one style sheet, so each setter
  // keeps what the others set.
  QString sheet;
  if (titleColor_) sheet += QString("color: %1; ").arg(titleColor_->name(QColor::HexArgb));
  if (backgroundColor_) sheet += QString("background-color: %1; ").arg(backgroundColor_->name(QColor::HexArgb));
  // A radius of zero or below adds no border-radius rule.
  if (cornerRadius_ > 0) sheet += QString("border-radius: %1px; ").arg(cornerRadius_);
  // With no property set, the sheet is cleared instead of keeping an empty QPushButton rule.
  setStyleSheet(sheet.isEmpty() ? QString() : QString("QPushButton { %1}").arg(sheet));
}

}  // namespace kestrova
