// KestrovaHelper: the privileged firewall helper. Started by systemd when a
// client connects to its socket; ends once its last connection has gone.
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "helper/Helper.hpp"
#include "helper/HelperInfo.hpp"
#include "helper/HelperLog.hpp"
#include "platform/foundation/PollRunLoop.hpp"

using namespace kestrova::helper;

int main() {
  std::signal(SIGPIPE, SIG_IGN);
  platform::PollRunLoop loop;
  platform::RunLoop::setMain(&loop);

  auto listener = platform::ipc::Listener::fromSocketActivation();
  if (!listener) {
    std::string error;
    listener = platform::ipc::Listener::bindPath(helperSocketPath(), 0666, &error);
    if (!listener) {
      helperPrint("@Helper cannot listen: " + error);
      return 1;
    }
  }
  Helper helper(builtInHelperConfiguration(), std::move(listener), loop);
  helperLog("@Helper run");
  helper.resume();

  // One slice per interval: the flag is tested before the first slice and
  // after each one.
  const double interval = 1.0;
  if (!helper.shouldQuit()) {
    loop.scheduleRepeating(interval, [&] {
      if (helper.shouldQuit()) loop.stop();
    });
    loop.run();
  }
  helperPrint("@Helper Main Running");
  // Work still under way (a program whose reply is pending) is abandoned
  // with the process, as a launchd job's would be.
  std::fflush(stdout);
  std::_Exit(0);
}
