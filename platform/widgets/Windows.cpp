/*
 * Keeps a process-wide list of windows held as QPointers. A destroyed window turns null and is
 * pruned before each register and list call. The list keeps registration order, and each window
 * appears at most once.
 */
#include "platform/widgets/Windows.hpp"

#include <QMainWindow>
#include <QPointer>

namespace platform::widgets {
namespace {
std::vector<QPointer<QWidget>>& registry() {
  static std::vector<QPointer<QWidget>> list;
  return list;
}
void prune() {
  auto& list = registry();
  std::erase_if(list, [](const QPointer<QWidget>& w) { return w.isNull(); });
}
}  // namespace

void registerWindow(QWidget* window) {
  prune();
  for (const auto& w : registry()) {
    if (w == window) return;
  }
  registry().emplace_back(window);
}

std::vector<QWidget*> windows() {
  prune();
  std::vector<QWidget*> out;
  for (const auto& w : registry()) out.push_back(w.data());
  return out;
}

QWidget* firstWindow() {
  auto list = windows();
  return list.empty() ? nullptr : list.front();
}

QWidget* contentView(QWidget* window) {
  if (!window) return nullptr;
  // A main window without a central widget falls through, and the window itself is returned.
  if (auto* main = qobject_cast<QMainWindow*>(window); main && main->centralWidget()) {
    return main->centralWidget();
  }
  return window;
}

}  // namespace platform::widgets
