#pragma once

#include <optional>

#include <QColor>
#include <QFrame>
#include <QPixmap>

#include "app/ui/StyledContainer.hpp"

namespace kestrova {

// A box that can carry a thin grey border with a soft shadow.
class CustomBoxView : public LayerView<QFrame> {
 public:
  explicit CustomBoxView(QWidget* parent = nullptr);

  bool isAddShadow() const { return isAddShadow_; }
  void setIsAddShadow(bool on);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool isAddShadow_ = false;
};

// The rounded bottom card: always filled with the "BottomColor" asset,
// rounded 12 on the corners its flags choose.
class CustomBoxView2 : public LayerView<QFrame> {
 public:
  static constexpr double kCornerRadius = 12;

  explicit CustomBoxView2(QWidget* parent = nullptr);

  // Stored for layouts; the fill does not use it.
  std::optional<QColor> backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(std::optional<QColor> color);
  std::optional<QPixmap> backgroundImagee() const { return layer().contents; }
  void setBackgroundImagee(std::optional<QPixmap> image);
  bool topCorners() const { return topCorners_; }
  void setTopCorners(bool on) { recorner(topCorners_, on); }
  bool bottomCorners() const { return bottomCorners_; }
  void setBottomCorners(bool on) { recorner(bottomCorners_, on); }
  bool leftCorners() const { return leftCorners_; }  // takes no part in the drawing
  void setLeftCorners(bool on) { recorner(leftCorners_, on); }
  bool isAddShadow() const { return isAddShadow_; }
  void setIsAddShadow(bool on);

  void updateLayer();

 private:
  void recorner(bool& flag, bool on) {
    flag = on;
    updateLayer();
  }

  std::optional<QColor> backgroundColor_;
  bool topCorners_ = true, bottomCorners_ = true, leftCorners_ = false;
  bool isAddShadow_ = false;
};

}  // namespace kestrova
