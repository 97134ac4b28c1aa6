#pragma once

#include <QApplication>
#include <QCoreApplication>

namespace kestrova::test {

// One QApplication for the whole test program (offscreen in CTest).
inline QApplication& qtApplication() {
  static int argc = 1;
  static char name[] = "kestrova-ui-tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return existing;
    // Widget tests never need a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

}  // namespace kestrova::test
