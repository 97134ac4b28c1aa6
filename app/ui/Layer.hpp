#pragma once

#include <optional>
#include <vector>

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointF>
#include <QRectF>

namespace kestrova {

// What a view draws behind its content: the state the views of this toolkit
// keep in place of a compositing layer, painted with QPainter.
struct Layer {
  enum Corner { TopLeft = 1, TopRight = 2, BottomLeft = 4, BottomRight = 8 };
  static constexpr int kAllCorners = TopLeft | TopRight | BottomLeft | BottomRight;
  static constexpr int kTopCorners = TopLeft | TopRight;
  static constexpr int kBottomCorners = BottomLeft | BottomRight;

  std::optional<QColor> fill;
  double borderWidth = 0;
  QColor borderColor = Qt::transparent;
  double cornerRadius = 0;
  int maskedCorners = kAllCorners;  // which corners cornerRadius rounds
  bool clipsToBounds = false;
  std::optional<QPixmap> contents;

  // Shadow, when one was applied.
  bool hasShadow = false;
  QPointF shadowOffset;
  double shadowRadius = 0;
  QColor shadowColor = QColor::fromRgbF(0, 0, 0, 1.0 / 3.0);

  // The outline of the layer in `rect`, with only the masked corners rounded.
  QPainterPath outline(const QRectF& rect) const;
  // Fill, contents and border.
  void paint(QPainter& painter, const QRectF& rect) const;
};

}  // namespace kestrova
