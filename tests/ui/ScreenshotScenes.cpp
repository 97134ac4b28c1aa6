// Renders the shell window, a popup and the shared controls to PNG files
// with Qt's own grab, for people to look at. Usage: screenshot_scenes <dir>
#include <filesystem>
#include <functional>
#include <iostream>
#include <vector>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "app/shell/ShellWindow.hpp"
#include "app/ui/CustomButton.hpp"
#include "app/ui/CustomSegmentedControl.hpp"
#include "app/ui/CustomView.hpp"
#include "app/ui/PopupManager.hpp"
#include "app/ui/TabButton.hpp"
#include "app/ui/ToastView.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/widgets/Assets.hpp"
#include "platform/widgets/QtRunLoop.hpp"

namespace {

// The widget is grabbed into a pixmap and saved, with QPixmap::save picking the format from the
// file's suffix. Each outcome is printed, and the result is returned for the caller to combine.
bool save(QWidget& widget, const std::filesystem::path& file) {
  const bool ok = widget.grab().save(QString::fromStdString(file.string()));
  std::cout << (ok ? "wrote " : "could not write ") << file.string() << std::endl;
  return ok;
}

// This builds a 760 by 500 panel with one of each shared control in a column, 40 in from every
// edge and 28 apart. The caller owns the returned panel.
QWidget* controlsPanel() {
  using platform::widgets::Assets;
  auto* panel = new kestrova::CustomView;
  panel->setBackgroundColor(Assets::color("BottomColor", Qt::white));
  panel->resize(760, 500);
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(40, 40, 40, 40);
  column->setSpacing(28);

  auto* segmented = new kestrova::CustomSegmentedControl;
  segmented->setFixedSize(320, 40);
  column->addWidget(segmented, 0, Qt::AlignHCenter);

  auto* tabs = new QHBoxLayout;
  const char* names[] = {"Dashboard", "Locations", "Notifications"};
  for (int i = 0; i < 3; ++i) {
    auto* tab = new kestrova::TabButton;
    tab->setText(names[i]);
    tab->setFixedSize(180, 40);
    tab->setTitleColor(QColor(111, 118, 124));
    tab->setSelectedTitleColor(Qt::white);
    tab->setSelectedBackgroundColor(Assets::color("ThemeColor", Qt::blue));
    // The first tab is selected and the third carries a count of 3, so both states appear in one
    // picture.
    tab->setSelected(i == 0);
    tab->setCount(i == 2 ? 3 : 0);
    tabs->addWidget(tab);
  }
  column->addLayout(tabs);

  auto* button = new kestrova::CustomButton;
  button->setText("Connect");
  button->setFixedSize(220, 44);
  button->setRoundCorners(true);
  button->setEnableGradient(true);
  // The button's text colour is set through the palette's ButtonText role rather than through a
  // setter on the button.
  QPalette palette = button->palette();
  palette.setColor(QPalette::ButtonText, Qt::white);
  button->setPalette(palette);
  column->addWidget(button, 0, Qt::AlignHCenter);

  auto* card = new kestrova::CustomView;
  card->setFixedSize(300, 80);
  card->setCornerRadius(12);
  card->setTopCorners(true);
  card->setBorderWidth(1);
  card->setBorderColor(QColor(201, 209, 218));
  card->setBackgroundColor(QColor(244, 246, 249));
  column->addWidget(card, 0, Qt::AlignHCenter);

  auto* toast = new kestrova::ToastView;
  toast->setFixedSize(260, 40);
  toast->configure("Link copied to the clipboard");
  column->addWidget(toast, 0, Qt::AlignHCenter);
  // The stretch takes the leftover height, so the controls stay packed at the top of the panel.
  column->addStretch(1);
  return panel;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  // Output goes to the directory given as the first argument, or else to screenshots under the
  // working directory. create_directories also makes any missing parents.
  const std::filesystem::path out = argc > 1 ? argv[1] : "screenshots";
  std::filesystem::create_directories(out);

  platform::widgets::QtRunLoop loop;
  // The Qt-backed loop becomes the main RunLoop, so the popup code has a loop to schedule its work
  // on.
  platform::RunLoop::setMain(&loop);

  kestrova::ShellWindow window;
  window.show();
  std::unique_ptr<QWidget> controls(controlsPanel());
  controls->show();

  bool ok = true;
  // Each step waits for the fades of the one before.
  std::vector<std::function<void()>> steps = {
      [&] { ok &= save(window, out / "shell.png"); },
      [&] { kestrova::PopupManager::showFallbackWarning([] {}, [] {}); },
      [&] { ok &= save(window, out / "popup.png"); },
      [&] { kestrova::PopupManager::shared().dismiss(); },
      [&] { ok &= save(*controls, out / "controls.png"); },
  };
  // Step i fires at 400 × (i + 1) ms: 400, 800, 1200, 1600 and 2000. So the popup shot comes 400
  // ms after showFallbackWarning.
  for (std::size_t i = 0; i < steps.size(); ++i) {
    QTimer::singleShot(400 * static_cast<int>(i + 1), [&, i] { steps[i](); });
  }
  // The app exits at 2400 ms, after the last step, with status 1 if any save failed, since ok
  // gathers every save with &=.
  QTimer::singleShot(400 * static_cast<int>(steps.size() + 1), [&] { app.exit(ok ? 0 : 1); });
  const int status = app.exec();
  // The main RunLoop is cleared before loop goes out of scope, so it never points at a destroyed
  // loop.
  platform::RunLoop::setMain(nullptr);
  return status;
}
