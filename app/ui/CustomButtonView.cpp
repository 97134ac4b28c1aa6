/*
 * A bordered, rounded, transparent container with a centred title label. It calls its handler on a
 * left click released inside it.
 */
#include "app/ui/CustomButtonView.hpp"

#include <QHBoxLayout>
#include <QMouseEvent>

namespace kestrova {

CustomButtonView::CustomButtonView(const QString& title, std::function<void()> handler,
                                   QWidget* parent)
    : StyledContainer(parent), clickHandler(std::move(handler)), title_(title) {
  setBorderWidth(1);
  setCornerRadius(6);
  setBackgroundColor(QColor(Qt::transparent));
  mutableLayer().clipsToBounds = true;

  titleLabel_ = new QLabel(title, this);
  titleLabel_->setObjectName("titleLabel");
  titleLabel_->setAlignment(Qt::AlignCenter);
  // Lets presses pass through the label so the container's own mouse handlers receive them.
  titleLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
  QFont font = titleLabel_->font();
  font.setPixelSize(14);
  titleLabel_->setFont(font);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(8, 0, 8, 0);
  layout->addWidget(titleLabel_);
  setTitleColor(Qt::white);
  setCursor(Qt::PointingHandCursor);
}

void CustomButtonView::setTitleColor(const QColor& color) {
  titleColor_ = color;
  QPalette palette = titleLabel_->palette();
  palette.setColor(QPalette::WindowText, color);
  titleLabel_->setPalette(palette);
}

void CustomButtonView::handleClick() {
  // An empty handler is skipped.
  if (clickHandler) clickHandler();
}

// Accepting the press keeps it from reaching the parent, so the matching release comes here.
void CustomButtonView::mousePressEvent(QMouseEvent* event) { event->accept(); }

void CustomButtonView::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  // A release outside the bounds, after dragging off, or with another button does nothing.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    handleClick();
  }
}

}  // namespace kestrova
