#pragma once

#include <optional>

#include <QColor>
#include <QWidget>

namespace kestrova {

// Names of the notifications of the sort overlay.
inline constexpr const char* kDismissPopOver = "dismissPopOver";
inline constexpr const char* kSortAlphabetically = "sortAlphabetically";
inline constexpr const char* kSortPopularity = "sortPopularity";

// A dimmed overlay over the whole content of the first window; its one flow
// shows the location list's sort menu (the nib "SortView").
class PopOver : public QWidget {
 public:
  enum class PopOverFlow { sort };

  explicit PopOver(QWidget* parent = nullptr);

  std::optional<PopOverFlow> popOverFlow;
  QColor alphaBgColor = QColor::fromRgbF(0, 0, 0, 0.65);

  // Lays the overlay over the first window's content and brings the window
  // to the front; a second call only brings the window to the front.
  void show();
  QColor currentFill() const { return fill_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QColor fill_ = Qt::transparent;
  QWidget* content_ = nullptr;
};

}  // namespace kestrova
