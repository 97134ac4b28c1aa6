/*
 * Starts a program detached through QProcess with no arguments, reporting only whether it started.
 */
#include "platform/desktop/Workspace.hpp"

#include <QProcess>
#include <QString>

namespace platform::desktop {

bool launchApplication(const std::filesystem::path& executable) {
  return QProcess::startDetached(QString::fromStdString(executable.string()), {});
}

}  // namespace platform::desktop
