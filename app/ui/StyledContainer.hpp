#pragma once

#include <optional>
#include <utility>

#include <QColor>
#include <QPainter>
#include <QWidget>

#include "app/ui/Layer.hpp"

namespace kestrova {

// Gives a view the drop shadow its layer describes (an empty one when unset).
void applyShadowEffect(QWidget* view, const Layer& layer);

// The styling the rounded container views share: the properties their
// layouts set and the rule that turns them into the view's layer.
struct ContainerStyle {
  std::optional<QColor> backgroundColor;
  double cornerRadius = 0;
  bool topCorners = false;
  bool bottomCorners = false;
  double borderWidth = 0;
  QColor borderColor = Qt::transparent;

  // Fill, border and radius; the radius rounds the top corners, else the
  // bottom ones, else whichever corners the layer already masks.
  void applyTo(Layer& layer) const;
};

// A Qt view (`Base`: QWidget or one of its subclasses) that owns the layer
// it draws behind its content.
template <class Base>
class LayerView : public Base {
 public:
  explicit LayerView(QWidget* parent = nullptr) : Base(parent) {}

  const Layer& layer() const { return layer_; }

 protected:
  Layer& mutableLayer() { return layer_; }

  void paintLayer() {
    QPainter painter(this);
    layer_.paint(painter, QRectF(this->rect()));
  }
  void paintEvent(QPaintEvent*) override { paintLayer(); }

  // Marks the layer shadowed and gives the view the shadow it now describes.
  void applyLayerShadow() {
    layer_.hasShadow = true;
    applyShadowEffect(this, layer_);
  }

 private:
  Layer layer_;
};

// A layered view with the container styling as its properties; each setter
// brings the layer in line and repaints.
template <class Base>
class StyledContainer : public LayerView<Base> {
 public:
  explicit StyledContainer(QWidget* parent = nullptr) : LayerView<Base>(parent) {
    style_.applyTo(this->mutableLayer());
  }

  std::optional<QColor> backgroundColor() const { return style_.backgroundColor; }
  void setBackgroundColor(std::optional<QColor> color) { restyle(style_.backgroundColor, color); }
  double cornerRadius() const { return style_.cornerRadius; }
  void setCornerRadius(double radius) { restyle(style_.cornerRadius, radius); }
  bool topCorners() const { return style_.topCorners; }
  void setTopCorners(bool on) { restyle(style_.topCorners, on); }
  bool bottomCorners() const { return style_.bottomCorners; }
  void setBottomCorners(bool on) { restyle(style_.bottomCorners, on); }
  double borderWidth() const { return style_.borderWidth; }
  void setBorderWidth(double width) { restyle(style_.borderWidth, width); }
  QColor borderColor() const { return style_.borderColor; }
  void setBorderColor(const QColor& color) { restyle(style_.borderColor, color); }

  // Brings the layer in line with the properties.
  virtual void updateLayer() {
    style_.applyTo(this->mutableLayer());
    this->update();
  }

 private:
  template <class T>
  void restyle(T& property, T value) {
    property = std::move(value);
    updateLayer();
  }

  ContainerStyle style_;
};

}  // namespace kestrova
