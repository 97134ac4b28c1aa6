// A client of the helper for the tests: sends the command list given on the
// command line and prints the helper's log lines and its reply.
//   kestrova-helper-caller SOCKET COMMAND [ARGUMENT...]
// Exit status: 0 with a reply, 3 when the connection ended without one,
// 2 when the socket could not be reached.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/ipc/Connection.hpp"
#include "platform/ipc/HelperProtocol.hpp"

int main(int argc, char** argv) {
  if (argc < 2) return 64;
  std::vector<std::string> arguments(argv + 2, argv + argc);
  std::string error;
  auto connection = platform::ipc::Connection::connect(argv[1], {}, &error);
  if (!connection) {
    std::printf("unreachable: %s\n", error.c_str());
    return 2;
  }
  connection->setMessageHandler([](const std::string& method, const platform::Json& params) {
    std::printf("log %s %s\n", method.c_str(), params.dump().c_str());
    std::fflush(stdout);
  });
  connection->resume();
  auto reply = connection->call(platform::ipc::kHelperConnectMethod,
                                platform::ipc::makeHelperRequestParams(arguments), 20.0);
  if (!reply) {
    std::printf("no reply\n");
    return 3;
  }
  std::printf("reply %s\n", reply->dump().c_str());
  return 0;
}
