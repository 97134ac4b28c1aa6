#pragma once

#include <QMainWindow>

namespace kestrova {

// The application's first window: a 760×500 content area that the screens
// fill. Overlays and sheets attach to it as the first entry of the window list.
class ShellWindow : public QMainWindow {
 public:
  static constexpr int kContentWidth = 760;
  static constexpr int kContentHeight = 500;

  explicit ShellWindow(QWidget* parent = nullptr);
};

}  // namespace kestrova
