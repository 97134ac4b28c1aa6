#pragma once

#include <QFrame>
#include <QPointer>

namespace platform::widgets {

// A transient panel shown next to an anchor widget that closes when the user
// clicks elsewhere. The content widget is owned by the popover.
class Popover : public QFrame {
 public:
  enum class Edge { Below, Above, Right, Left };

  explicit Popover(QWidget* parent = nullptr);

  void setContent(QWidget* content);
  QWidget* content() const { return content_; }
  // Shows the popover at the given edge of the anchor, kept on its screen.
  void showRelativeTo(QWidget* anchor, Edge edge = Edge::Below);

 private:
  QPointer<QWidget> content_;
};

}  // namespace platform::widgets
