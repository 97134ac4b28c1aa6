#pragma once

#include <functional>

#include <QColor>
#include <QLabel>
#include <QWidget>

#include "app/ui/Layer.hpp"

namespace kestrova {

// The popup card's button: a bordered, rounded area with a centred title that
// runs its handler when clicked.
class CustomButtonView : public QWidget {
 public:
  CustomButtonView(const QString& title, std::function<void()> clickHandler,
                   QWidget* parent = nullptr);

  std::function<void()> clickHandler;

  QString title() const { return title_; }
  QColor titleColor() const { return titleColor_; }
  void setTitleColor(const QColor& color);
  QColor borderColor() const { return layer_.borderColor; }
  void setBorderColor(const QColor& color);
  double borderWidth() const { return layer_.borderWidth; }
  void setBorderWidth(double width);
  double cornerRadius() const { return layer_.cornerRadius; }
  void setCornerRadius(double radius);
  QColor backgroundColor() const { return layer_.fill.value_or(Qt::transparent); }
  void setBackgroundColor(const QColor& color);
  QLabel* titleLabel() const { return titleLabel_; }
  const Layer& layer() const { return layer_; }

  void handleClick();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QString title_;
  QColor titleColor_ = Qt::white;
  QLabel* titleLabel_;
  Layer layer_;
};

}  // namespace kestrova
