#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Json.hpp"

// The two interfaces between the firewall helper and its callers.
//
// HelperProtocol (exported by the helper): one request,
//   method  kHelperConnectMethod
//   params  {"pathsData": "<base64, not read>", "arguments": ["command", "argument", ...]}
//   result  a one-element array: [exit status] or, for getVersion, ["version"]
//
// AppProtocol (exported by the caller): one-way messages whose params are a
// single string, kAppLogStdOut (declared, never sent) and kAppLogStdErr.
namespace platform::ipc {

inline constexpr const char* kHelperConnectMethod =
    "connectWithPathsWithPathsData:withArguments:completion:";
inline constexpr const char* kAppLogStdOut = "logWithStdOut:";
inline constexpr const char* kAppLogStdErr = "logWithStdErr:";

// The helper listens on /run/<helper bundle identifier>.socket.
std::string helperSocketPathFor(const std::string& helperIdentifier);

// The nftables table (family inet) that holds every kill-switch rule; the
// packet-filter tool touches no other.
inline constexpr const char* kKillSwitchTable = "kestrova_killswitch";

Json makeHelperRequestParams(const std::vector<std::string>& arguments,
                             const Bytes& pathsData = {});

// The command list of a request. `decoded` is false when the params carry no
// archive at all (the helper's "Couldn't read file."); `arguments` is empty
// when the archive is not an array of strings.
struct HelperArguments {
  bool decoded = false;
  std::optional<std::vector<std::string>> arguments;
};
HelperArguments decodeHelperArguments(const Json& params);

}  // namespace platform::ipc
