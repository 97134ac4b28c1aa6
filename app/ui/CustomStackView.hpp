#pragma once

#include <QBoxLayout>
#include <QWidget>

#include "app/ui/StyledContainer.hpp"

namespace kestrova {

// A box layout that fills `owner` edge to edge, along `orientation`.
QBoxLayout* makeStackLayout(Qt::Orientation orientation, QWidget* owner);

// A row or column of views on a rounded, bordered background.
class CustomStackView : public StyledContainer<QWidget> {
 public:
  explicit CustomStackView(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);

  QBoxLayout* stack() const { return stack_; }
  void addArrangedSubview(QWidget* view) { stack_->addWidget(view); }

  // Kept for layouts that set it; it takes no part in the drawing.
  bool leftCorners() const { return leftCorners_; }
  void setLeftCorners(bool on);

 private:
  QBoxLayout* stack_;
  bool leftCorners_ = false;
};

}  // namespace kestrova
