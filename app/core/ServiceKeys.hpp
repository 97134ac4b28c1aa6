#pragma once

#include <string_view>

#include "app/core/CryptoHelpers.hpp"

namespace kestrova {

// AES-256-GCM key and IV with which the service enciphers the token record of
// the sign-in's code exchange and of a token refresh. The API client and the
// service stand-in both use these.
inline constexpr std::string_view kTokenKeyHex = "7e2a91c4d05b38f6a1e7c92d4b60f815e3a7d29c06b4f18a5d3c72e90b61a4f7";
inline constexpr std::string_view kTokenIvHex = "9f4c1a7e20d6b83c5e91f04a7c2d6b18";

// 32 bytes.
inline platform::Bytes tokenKey() { return *dataFromHexString(kTokenKeyHex); }
// 16 bytes.
inline platform::Bytes tokenIv() { return *dataFromHexString(kTokenIvHex); }

}  // namespace kestrova
