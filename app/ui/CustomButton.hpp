#pragma once

#include <optional>
#include <vector>

#include <QColor>
#include <QPushButton>

#include "app/ui/CustomGradientView.hpp"
#include "app/ui/Layer.hpp"

namespace kestrova {

// A push button drawn on its own layer: a fill, rounded corners and the
// blue call-to-action gradient.
class CustomButton : public QPushButton {
 public:
  explicit CustomButton(QWidget* parent = nullptr);

  std::optional<QColor> backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(std::optional<QColor> color);
  bool roundCorners() const { return roundCorners_; }
  // true: the corner radius becomes a tenth of the height at that moment.
  void setRoundCorners(bool on);
  bool enableGradient() const { return enableGradient_; }
  // true: adds one more gradient layer.
  void setEnableGradient(bool on);

  const Layer& layer() const { return layer_; }
  const std::vector<CustomGradientView::Gradient>& gradientLayers() const { return gradients_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<QColor> backgroundColor_;
  bool roundCorners_ = false;
  bool enableGradient_ = false;
  Layer layer_;
  std::vector<CustomGradientView::Gradient> gradients_;
};

}  // namespace kestrova
