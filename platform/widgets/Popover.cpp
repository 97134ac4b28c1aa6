/*
 * A frame with the Qt::Popup flag, which Qt closes when a click lands outside it. A layout holds
 * one replaceable content widget. showRelativeTo sizes the frame, places it at an edge of the
 * anchor and keeps it on the anchor's screen.
 */
#include "platform/widgets/Popover.hpp"

#include <QScreen>
#include <QVBoxLayout>

namespace platform::widgets {

Popover::Popover(QWidget* parent) : QFrame(parent, Qt::Popup) {
  setObjectName("popover");
  setFrameShape(QFrame::StyledPanel);
  setAttribute(Qt::WA_DeleteOnClose, false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
}

void Popover::setContent(QWidget* content) {
  if (content_) {
    layout()->removeWidget(content_);
    // deleteLater defers deletion to the event loop, so content replaced from one of its own
    // handlers is not destroyed mid-call.
    content_->deleteLater();
  }
  content_ = content;
  if (content) layout()->addWidget(content);
}

void Popover::showRelativeTo(QWidget* anchor, Edge edge) {
  adjustSize();
  QPoint pos;
  if (anchor) {
    const QRect r(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    switch (edge) {
      case Edge::Below: pos = QPoint(r.center().x() - width() / 2, r.bottom() + 4); break;
      case Edge::Above: pos = QPoint(r.center().x() - width() / 2, r.top() - height() - 4); break;
      case Edge::Right: pos = QPoint(r.right() + 4, r.center().y() - height() / 2); break;
      case Edge::Left: pos = QPoint(r.left() - width() - 4, r.center().y() - height() / 2); break;
    }
    if (auto* screen = anchor->screen()) {
      const QRect area = screen->availableGeometry();
      // std::max keeps the clamp range valid when the popover is wider than the screen; with area
      // 0–1919 and width 300, x may run from 0 to 1619.
      pos.setX(std::clamp(pos.x(), area.left(), std::max(area.left(), area.right() - width())));
      pos.setY(std::clamp(pos.y(), area.top(), std::max(area.top(), area.bottom() - height())));
    }
  }
  move(pos);
  show();
}

}  // namespace platform::widgets
