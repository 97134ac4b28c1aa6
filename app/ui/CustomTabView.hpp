#pragma once

#include <QBoxLayout>
#include <QWidget>

namespace kestrova {

// A tab made of a title (the text field tagged 2) and a selection marker
// (the view tagged 1) that shows only while the tab is selected.
class CustomTabView : public QWidget {
 public:
  static constexpr int kMarkerTag = 1;
  static constexpr int kTitleTag = 2;

  explicit CustomTabView(Qt::Orientation orientation = Qt::Vertical, QWidget* parent = nullptr);

  QBoxLayout* stack() const { return stack_; }
  bool isSelected() const { return isSelected_; }
  void setIsSelected(bool on);

 private:
  QBoxLayout* stack_;
  bool isSelected_ = false;
};

}  // namespace kestrova
