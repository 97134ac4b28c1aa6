#include "app/ui/CustomButtonView.hpp"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

namespace kestrova {

CustomButtonView::CustomButtonView(const QString& title, std::function<void()> handler,
                                   QWidget* parent)
    : QWidget(parent), clickHandler(std::move(handler)), title_(title) {
  layer_.borderWidth = 1;
  layer_.borderColor = Qt::transparent;
  layer_.cornerRadius = 6;
  layer_.fill = QColor(Qt::transparent);
  layer_.clipsToBounds = true;

  titleLabel_ = new QLabel(title, this);
  titleLabel_->setObjectName("titleLabel");
  titleLabel_->setAlignment(Qt::AlignCenter);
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
void CustomButtonView::setBorderColor(const QColor& color) {
  layer_.borderColor = color;
  update();
}
void CustomButtonView::setBorderWidth(double width) {
  layer_.borderWidth = width;
  update();
}
void CustomButtonView::setCornerRadius(double radius) {
  layer_.cornerRadius = radius;
  update();
}
void CustomButtonView::setBackgroundColor(const QColor& color) {
  layer_.fill = color;
  update();
}

void CustomButtonView::handleClick() {
  if (clickHandler) clickHandler();
}

void CustomButtonView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  layer_.paint(painter, QRectF(rect()));
}

void CustomButtonView::mousePressEvent(QMouseEvent* event) { event->accept(); }

void CustomButtonView::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    handleClick();
  }
}

}  // namespace kestrova
