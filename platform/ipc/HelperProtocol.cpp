/*
 * Builds the params for the helper's one request and reads its command list back, and forms the
 * helper's socket path.
 */
#include "platform/ipc/HelperProtocol.hpp"

#include "platform/foundation/Base64.hpp"

namespace platform::ipc {

std::string helperSocketPathFor(const std::string& helperIdentifier) {
  return "/run/" + helperIdentifier + ".socket";
}

Json makeHelperRequestParams(const std::vector<std::string>& arguments, const Bytes& pathsData) {
  return {{"pathsData", base64Encode(pathsData)}, {"arguments", arguments}};
}

HelperArguments decodeHelperArguments(const Json& params) {
  HelperArguments out;
  if (!params.is_object()) return out;
  auto it = params.find("arguments");
  if (it == params.end()) return out;
  // decoded turns true as soon as the key exists. A value that is not an array, or one with any
  // element that is not a string, leaves arguments unset.
  out.decoded = true;
  if (!it->is_array()) return out;
  std::vector<std::string> arguments;
  arguments.reserve(it->size());
  for (const auto& element : *it) {
    if (!element.is_string()) return out;
    arguments.push_back(element.get<std::string>());
  }
  out.arguments = std::move(arguments);
  return out;
}

}  // namespace platform::ipc
