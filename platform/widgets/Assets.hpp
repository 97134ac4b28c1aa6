#pragma once

#include <optional>
#include <string>

#include <QColor>
#include <QPixmap>

namespace platform::widgets {

// Named interface colours and images of the bundle (the asset catalogue):
// colours from data/Colors.json ({"Name": "#RRGGBB" or "#AARRGGBB"}, an
// object {"light": …, "dark": …} for appearance-dependent ones), images from
// images/<name>.svg or .png. Every caller names its own fall-back.
class Assets {
 public:
  static std::optional<QColor> color(const std::string& name);
  static QColor color(const std::string& name, const QColor& fallback) {
    return color(name).value_or(fallback);
  }
  static std::optional<QPixmap> image(const std::string& name);

  // Forgets the cached tables (after the bundle changed, in tests).
  static void reload();
  // Picks the "dark" variants of appearance-dependent colours.
  static void setDarkAppearance(bool dark);
  static bool darkAppearance();
};

}  // namespace platform::widgets
