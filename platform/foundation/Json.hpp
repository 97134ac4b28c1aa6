#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <vector>

namespace platform {

using Json = nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

}  // namespace platform
