#pragma once

#include <QLabel>
#include <QWidget>

namespace kestrova {

// The dark rounded message that a screen fades in and out.
class ToastView : public QWidget {
 public:
  explicit ToastView(QWidget* parent = nullptr);

  QLabel* messageLabel() const { return messageLabel_; }
  void configure(const QString& message);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QLabel* messageLabel_;
  bool configured_ = false;
};

}  // namespace kestrova
