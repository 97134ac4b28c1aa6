#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Json.hpp"

namespace platform {

// Standard alphabet with padding.
std::string base64Encode(const Bytes& data);
// Strict: only the standard alphabet and correct padding; any other character
// (line breaks included) makes it fail.
std::optional<Bytes> base64Decode(std::string_view text);

inline Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }
inline std::string stringOf(const Bytes& data) { return std::string(data.begin(), data.end()); }

}  // namespace platform
