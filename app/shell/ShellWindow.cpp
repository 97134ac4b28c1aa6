/*
 * Builds the first window. It takes its title from the bundle's CFBundleName, or a fixed fallback,
 * and sets up a fixed-size content widget coloured from asset colours with built-in defaults. A
 * large centred label shows the title. The window is registered only after it is fully built.
 */
#include "app/shell/ShellWindow.hpp"

#include <QLabel>
#include <QVBoxLayout>

#include "platform/foundation/Bundle.hpp"
#include "platform/widgets/Assets.hpp"
#include "platform/widgets/Windows.hpp"

namespace kestrova {

ShellWindow::ShellWindow(QWidget* parent) : QMainWindow(parent) {
  setObjectName("firstWindow");
  auto name = platform::Bundle::main().infoValue("CFBundleName");
  // Falls back to the fixed name when the key is missing or does not hold a string.
  setWindowTitle(name && name->is_string() ? QString::fromStdString(name->get<std::string>())
                                           : QStringLiteral("KestrovaVPN"));

  auto* content = new QWidget(this);
  content->setObjectName("windowContent");
  content->setAutoFillBackground(true);
  QPalette palette = content->palette();
  palette.setColor(QPalette::Window,
                   platform::widgets::Assets::color("WindowBackgroundColor", QColor(0x1d, 0x23, 0x2b)));
  palette.setColor(QPalette::WindowText, platform::widgets::Assets::color("HeadingText", Qt::white));
  content->setPalette(palette);

  auto* layout = new QVBoxLayout(content);
  auto* title = new QLabel(windowTitle(), content);
  title->setObjectName("shellTitle");
  QFont font = title->font();
  font.setPointSize(22);
  font.setWeight(QFont::Medium);
  title->setFont(font);
  title->setAlignment(Qt::AlignCenter);
  layout->addWidget(title);

  setCentralWidget(content);
  // Pins the content to 760×500 (kContentWidth × kContentHeight) whatever size the window is
  // given.
  content->setFixedSize(kContentWidth, kContentHeight);
  platform::widgets::registerWindow(this);
}

}  // namespace kestrova
