#pragma once

#include <functional>

#include <QColor>
#include <QLabel>
#include <QWidget>

#include "app/ui/StyledContainer.hpp"

namespace kestrova {

// The popup card's button: a bordered, rounded area with a centred title that
// runs its handler when clicked. Styled as the containers are.
class CustomButtonView : public StyledContainer<QWidget> {
 public:
  CustomButtonView(const QString& title, std::function<void()> clickHandler,
                   QWidget* parent = nullptr);

  std::function<void()> clickHandler;

  QString title() const { return title_; }
  QColor titleColor() const { return titleColor_; }
  void setTitleColor(const QColor& color);
  QLabel* titleLabel() const { return titleLabel_; }

  void handleClick();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QString title_;
  QColor titleColor_ = Qt::white;
  QLabel* titleLabel_;
};

}  // namespace kestrova
