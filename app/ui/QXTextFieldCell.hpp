#pragma once

#include <optional>

#include <QColor>
#include <QLineEdit>
#include <QRectF>

namespace kestrova {

// A text field whose placeholder takes its own colour and whose text sits
// in the vertical middle of its bounds.
class QXTextFieldCell : public QLineEdit {
 public:
  explicit QXTextFieldCell(QWidget* parent = nullptr) : QLineEdit(parent) {}

  std::optional<QColor> placeholderTextColor() const { return placeholderTextColor_; }
  // A colour recolours the placeholder; no colour changes nothing.
  void setPlaceholderTextColor(std::optional<QColor> color);

  // The text's rectangle: when the inherited one is taller than the text's
  // natural height, it moves down by half the difference and takes that height.
  static QRectF drawingRect(const QRectF& inherited, double naturalHeight);

 private:
  std::optional<QColor> placeholderTextColor_;
};

}  // namespace kestrova
