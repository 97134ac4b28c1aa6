#pragma once

#include "launcher/AppDelegate.hpp"

namespace kestrova::launcher {

// The launcher's services on the session bus and Qt's event loop.
class BusLauncherServices final : public LauncherServices {
 public:
  bool isApplicationRunning(const std::string& bundleIdentifier) override;
  platform::Observation observe(const std::string& name, const std::string& object,
                                std::function<void(const std::string&)> handler) override;
  bool launchApplication(const std::filesystem::path& executable) override;
  void terminate() override;
};

}  // namespace kestrova::launcher
