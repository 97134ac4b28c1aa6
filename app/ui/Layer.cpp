/*
 * Paints a layer with QPainter. The outline method builds a rectangle path with only the masked
 * corners rounded. The paint method fills that path, draws the contents clipped to it, then
 * strokes the border inset inside the bounds.
 */
#include "app/ui/Layer.hpp"

#include <algorithm>

#include <QPainterPath>

namespace kestrova {

QPainterPath Layer::outline(const QRectF& rect) const {
  // The radius is capped at half the shorter side. A 100×40 rect with cornerRadius 30 gets 20, and
  // a negative radius gives 0, which yields a plain rectangle.
  const double r = std::clamp(cornerRadius, 0.0, std::min(rect.width(), rect.height()) / 2.0);
  QPainterPath path;
  if (r <= 0) {
    path.addRect(rect);
    return path;
  }
  auto radius = [&](Corner c) { return (maskedCorners & c) ? r : 0.0; };
  const double tl = radius(TopLeft), tr = radius(TopRight), bl = radius(BottomLeft),
               br = radius(BottomRight);
  // The path runs clockwise from the top edge, and a corner whose radius is 0 stays a sharp joint.
  path.moveTo(rect.left() + tl, rect.top());
  path.lineTo(rect.right() - tr, rect.top());
  if (tr > 0) path.arcTo(rect.right() - 2 * tr, rect.top(), 2 * tr, 2 * tr, 90, -90);
  path.lineTo(rect.right(), rect.bottom() - br);
  if (br > 0) path.arcTo(rect.right() - 2 * br, rect.bottom() - 2 * br, 2 * br, 2 * br, 0, -90);
  path.lineTo(rect.left() + bl, rect.bottom());
  if (bl > 0) path.arcTo(rect.left(), rect.bottom() - 2 * bl, 2 * bl, 2 * bl, 270, -90);
  path.lineTo(rect.left(), rect.top() + tl);
  if (tl > 0) path.arcTo(rect.left(), rect.top(), 2 * tl, 2 * tl, 180, -90);
  path.closeSubpath();
  return path;
}

void Layer::paint(QPainter& painter, const QRectF& rect) const {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const QPainterPath path = outline(rect);
  if (fill) painter.fillPath(path, *fill);
  if (contents && !contents->isNull()) {
    painter.setClipPath(path);
    painter.drawPixmap(rect, *contents, QRectF(contents->rect()));
    painter.setClipping(false);
  }
  if (borderWidth > 0 && borderColor.alpha() > 0) {
    // The border lies inside the bounds, as a layer's does.
    const double inset = borderWidth / 2.0;
    Layer inner = *this;
    // A pen is centred on its path, so shrinking the rect and radius by half the width keeps the
    // stroke inside. A width of 2 on radius 10 is drawn at radius 9.
    inner.cornerRadius = std::max(0.0, cornerRadius - inset);
    QPen pen(borderColor, borderWidth);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(inner.outline(rect.adjusted(inset, inset, -inset, -inset)));
  }
  painter.restore();
}

}  // namespace kestrova
