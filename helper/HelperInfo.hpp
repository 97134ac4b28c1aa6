#pragma once

#include <string>

#include "helper/Helper.hpp"
#include "platform/foundation/Json.hpp"

namespace kestrova::helper {

// What the helper's executable carries, fixed when it is built: its
// information dictionary, its service description, the socket it serves when
// started without socket activation, and the programs and files it uses.
platform::Json helperInfoDictionary();
platform::Json helperServiceDictionary();
std::string helperSocketPath();
HelperConfiguration builtInHelperConfiguration();

}  // namespace kestrova::helper
