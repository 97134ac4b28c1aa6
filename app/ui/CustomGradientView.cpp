/*
 * Rebuilds the background at every resize and paints it. The painting is clipped to the rounded
 * outline when the layer clips.
 */
#include "app/ui/CustomGradientView.hpp"

#include <QLinearGradient>
#include <QPainterPath>
#include <QPainter>

namespace kestrova {

void CustomGradientView::layoutLayers() {
  gradients_.clear();
  if (isSolidColor_) {
    // Solid mode sets only the fill; the corner radius and clipping are set only in gradient mode.
    layer_.fill = bgColor_;
  } else {
    // Both stops are this colour, so the gradient fills evenly. Its frame is the bounds at this
    // layout.
    const QColor brand = QColor::fromRgbF(234 / 255.0, 112 / 255.0, 36 / 255.0, 1.0);
    gradients_.push_back(Gradient{QRectF(rect()), {brand, brand}});
    layer_.cornerRadius = cornerRadius_;
    layer_.clipsToBounds = true;
  }
  update();
}

void CustomGradientView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutLayers();
}

void CustomGradientView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPainterPath clip = layer_.outline(QRectF(rect()));
  if (layer_.clipsToBounds) painter.setClipPath(clip);
  layer_.paint(painter, QRectF(rect()));
  for (const auto& g : gradients_) {
    QLinearGradient brush(g.frame.topLeft(), g.frame.bottomLeft());
    for (std::size_t i = 0; i < g.colors.size(); ++i) {
      // Stops are spread evenly: three colours sit at 0, 0.5 and 1, and a single colour sits at 0.
      brush.setColorAt(g.colors.size() == 1 ? 0.0 : double(i) / double(g.colors.size() - 1),
                       g.colors[i]);
    }
    painter.fillRect(g.frame, brush);
  }
}

}  // namespace kestrova
