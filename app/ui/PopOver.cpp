/*
 * Draws a full-window overlay. The show method reparents it into the first window's content and
 * sizes it to cover it. On showing, it picks its fill and, for the sort flow, loads the sort view
 * once. A hide detaches it on a later event-loop pass.
 */
#include "app/ui/PopOver.hpp"

#include <QMouseEvent>
#include <QPainter>

#include "app/ui/NibLoading.hpp"
#include "platform/widgets/Windows.hpp"

namespace kestrova {

PopOver::PopOver(QWidget* parent) : QWidget(parent) {
  setObjectName("popOver");
  // Starts hidden, so the first show() always lays it into the window.
  QWidget::hide();
}

void PopOver::show() {
  // With no window open, show() does nothing at all.
  if (platform::widgets::windows().empty()) return;
  QWidget* window = platform::widgets::firstWindow();
  QWidget* content = platform::widgets::contentView(window);
  if (parentWidget() != content || !isVisible()) {
    setParent(content);
    setGeometry(content->rect());
    QWidget::show();
    raise();
  }
  window->raise();
  window->activateWindow();
}

void PopOver::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  fill_ = alphaBgColor;
  if (popOverFlow == PopOverFlow::sort) {
    fill_ = Qt::transparent;
    if (!content_) {
      if (auto* sortView = qobject_cast<QWidget*>(loadFromNib("SortView", QWidget::staticMetaObject))) {
        sortView->setParent(this);
        sortView->show();
        content_ = sortView;
      }
    }
  }
  update();
}

void PopOver::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Gone from the window once it disappears; show() lays it again.
  if (parentWidget() && !parentWidget()->isHidden()) {
    // Queued, so the reparenting waits until the hide has finished. The isHidden check skips it if
    // the overlay was shown again meanwhile.
    QMetaObject::invokeMethod(this, [this] { if (isHidden()) setParent(nullptr); }, Qt::QueuedConnection);
  }
}

void PopOver::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), fill_);
}

// Every press is accepted, so it is not passed on to the overlay's parent.
void PopOver::mousePressEvent(QMouseEvent* event) { event->accept(); }

}  // namespace kestrova
