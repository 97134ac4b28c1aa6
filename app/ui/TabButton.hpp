/*
 * Declares a tab button that holds two parallel sets of title colour, fill and leading image, one
 * for the selected state and one for the unselected, plus a count and the badge widgets that show
 * it. The selected flag decides which set restyle and currentFill use.
 */
#pragma once

#include <cstdint>
#include <optional>

#include <QColor>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace kestrova {

// A push button used as a tab: styled by its selection, with a red count
// badge ("tabBadge" holding the label "tabBadgeCount") near its trailing edge.
class TabButton : public QPushButton {
 public:
  explicit TabButton(QWidget* parent = nullptr);

  bool selected() const { return selected_; }
  void setSelected(bool on);
  QColor titleColor() const { return titleColor_; }
  // Only stores the colour; it reaches the palette at the next setSelected.
  void setTitleColor(const QColor& color) { titleColor_ = color; }
  QColor backgroundColor() const { return backgroundColor_; }
  // Only stores the colour; paintEvent reads it through currentFill at the next repaint.
  void setBackgroundColor(const QColor& color) { backgroundColor_ = color; }
  std::optional<QIcon> leadingImage() const { return leadingImage_; }
  void setLeadingImage(std::optional<QIcon> image);
  QColor selectedTitleColor() const { return selectedTitleColor_; }
  void setSelectedTitleColor(const QColor& color) { selectedTitleColor_ = color; }
  QColor selectedBackgroundColor() const { return selectedBackgroundColor_; }
  void setSelectedBackgroundColor(const QColor& color) { selectedBackgroundColor_ = color; }
  std::optional<QIcon> selectedLeadingImage() const { return selectedLeadingImage_; }
  void setSelectedLeadingImage(std::optional<QIcon> image);
  std::int64_t count() const { return count_; }
  // A count of one or more shows the badge with that number; anything lower removes it.
  void setCount(std::int64_t count);

  // Null whenever no badge is shown.
  QFrame* boxCount() const { return boxCount_; }
  QLabel* labelCount() const { return labelCount_; }
  // The shown code only ever deletes this frame and clears it when a count badge is built.
  QFrame* boxRedDot() const { return boxRedDot_; }
  bool redDot() const { return redDot_; }
  // The fill painted behind the title.
  QColor currentFill() const { return selected_ ? selectedBackgroundColor_ : backgroundColor_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void restyle();
  void placeBadge();

  bool selected_ = false;
  QColor titleColor_ = Qt::transparent, backgroundColor_ = Qt::transparent;
  QColor selectedTitleColor_ = Qt::transparent, selectedBackgroundColor_ = Qt::transparent;
  std::optional<QIcon> leadingImage_, selectedLeadingImage_;
  std::int64_t count_ = 0;
  // QPointer so the accessors give null once a frame or label has been deleted.
  QPointer<QFrame> boxCount_;
  QPointer<QLabel> labelCount_;
  QPointer<QFrame> boxRedDot_;
  bool redDot_ = false;
};

}  // namespace kestrova
