#pragma once

#include <QWidget>
#include <vector>

namespace platform::widgets {

// The application's window list, in the order windows were opened. Sheets,
// popups and overlays attach to the first one, as screens expect.
void registerWindow(QWidget* window);
std::vector<QWidget*> windows();
// The first open window, or nullptr when there is none.
QWidget* firstWindow();
// Where overlays go: a main window's central widget, else the window itself.
QWidget* contentView(QWidget* window);

}  // namespace platform::widgets
