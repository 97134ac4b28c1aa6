#pragma once

#include <optional>

#include <QBoxLayout>
#include <QColor>
#include <QWidget>

#include "app/ui/Layer.hpp"

namespace kestrova {

// A row or column of views on a rounded, bordered background.
class CustomStackView : public QWidget {
 public:
  explicit CustomStackView(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);

  QBoxLayout* stack() const { return stack_; }
  void addArrangedSubview(QWidget* view) { stack_->addWidget(view); }

  std::optional<QColor> backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(std::optional<QColor> color);
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double radius);
  bool topCorners() const { return topCorners_; }
  void setTopCorners(bool on);
  bool bottomCorners() const { return bottomCorners_; }
  void setBottomCorners(bool on);
  // Kept for layouts that set it; it takes no part in the drawing.
  bool leftCorners() const { return leftCorners_; }
  void setLeftCorners(bool on);
  double borderWidth() const { return borderWidth_; }
  void setBorderWidth(double width);
  QColor borderColor() const { return borderColor_; }
  void setBorderColor(const QColor& color);

  const Layer& layer() const { return layer_; }
  void updateLayer();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QBoxLayout* stack_;
  std::optional<QColor> backgroundColor_;
  double cornerRadius_ = 0;
  bool topCorners_ = false, bottomCorners_ = false, leftCorners_ = false;
  double borderWidth_ = 0;
  QColor borderColor_ = Qt::transparent;
  Layer layer_;
};

}  // namespace kestrova
