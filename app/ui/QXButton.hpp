#pragma once

#include <optional>

#include <QColor>
#include <QIcon>
#include <QPushButton>

namespace kestrova {

// A push button that can swap its image on hover, recolour its title, round
// its corners and show a pointing-hand cursor.
class QXButton : public QPushButton {
 public:
  explicit QXButton(QWidget* parent = nullptr);

  bool hoverable() const { return hoverable_; }
  // true installs hover tracking (once); false removes it.
  void setHoverable(bool on);
  bool hasTrackingArea() const { return trackingArea_; }
  bool revertOnClick() const { return revertOnClick_; }
  void setRevertOnClick(bool on) { revertOnClick_ = on; }
  std::optional<QIcon> normalImage() const { return normalImage_; }
  void setNormalImage(std::optional<QIcon> image) { normalImage_ = std::move(image); }
  std::optional<QIcon> hoverImage() const { return hoverImage_; }
  void setHoverImage(std::optional<QIcon> image) { hoverImage_ = std::move(image); }
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double radius);
  std::optional<QColor> titleColor() const { return titleColor_; }
  void setTitleColor(std::optional<QColor> color);
  QString title() const { return text(); }
  void setTitle(const QString& title);
  bool pointingHandCursor() const { return pointingHandCursor_; }
  void setPointingHandCursor(bool on);
  std::optional<QColor> backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(std::optional<QColor> color);

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void renderTitle();
  void restyle();
  void showImage(const std::optional<QIcon>& image);

  bool hoverable_ = true;  // stored without installing tracking, as a layout leaves it
  bool trackingArea_ = false;
  bool revertOnClick_ = false;
  std::optional<QIcon> normalImage_, hoverImage_;
  double cornerRadius_ = 0;
  std::optional<QColor> titleColor_;
  bool pointingHandCursor_ = false;
  std::optional<QColor> backgroundColor_;
};

}  // namespace kestrova
