/*
 * Builds a toast that stays blank until configure gives it a message, then paints an 80%-opaque
 * black rounded rectangle with a 10-pixel radius behind a centred white 14-pixel label.
 */
#include "app/ui/ToastView.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace kestrova {

ToastView::ToastView(QWidget* parent) : QWidget(parent), messageLabel_(new QLabel(this)) {
  setObjectName("toast");
  messageLabel_->setObjectName("toastMessage");
  // Kept hidden until configure, so an unconfigured toast shows nothing.
  messageLabel_->hide();
}

void ToastView::configure(const QString& message) {
  configured_ = true;
  messageLabel_->setText(message);
  messageLabel_->setTextInteractionFlags(Qt::NoTextInteraction);
  messageLabel_->setAlignment(Qt::AlignCenter);
  messageLabel_->setStyleSheet("color: white; background: transparent; border: none;");
  QFont font = messageLabel_->font();
  font.setPixelSize(14);
  messageLabel_->setFont(font);
  // A second configure only updates the label; the layout is built once.
  if (!layout()) {
    auto* box = new QHBoxLayout(this);
    // The horizontal margins keep the text at least 10 pixels from each rounded edge.
    box->setContentsMargins(10, 0, 10, 0);  // at least 10 inside each side
    box->addWidget(messageLabel_, 0, Qt::AlignCenter);
  }
  messageLabel_->show();
  update();
}

void ToastView::paintEvent(QPaintEvent*) {
  // Before configure nothing is painted, keeping the widget invisible.
  if (!configured_) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), 10, 10);
  painter.fillPath(path, QColor::fromRgbF(0, 0, 0, 0.8));
}

}  // namespace kestrova
