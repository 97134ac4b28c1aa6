#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/Clock.hpp"

namespace kestrova {

// The build's configuration, read from the bundle's information dictionary
// on every call. A missing mandatory key is a broken build and stops the
// program, naming the key.
std::string infoPlistString(const std::string& key, const platform::Bundle& bundle = platform::Bundle::main());

std::string shortVersionString(const platform::Bundle& bundle = platform::Bundle::main());
// "2.4.1 (57)": the short version, one blank, the build in parentheses.
std::string versionString(const platform::Bundle& bundle = platform::Bundle::main());
// "PRODUCTION" when absent or not a text.
std::string releaseCode(const platform::Bundle& bundle = platform::Bundle::main());
std::int64_t dataStoreVersion(const platform::Bundle& bundle = platform::Bundle::main());
std::string applicationBundleIdentifier(const platform::Bundle& bundle = platform::Bundle::main());
std::string launcherBundleIdentifier(const platform::Bundle& bundle = platform::Bundle::main());
std::string packetTunnelIdentifier(const platform::Bundle& bundle = platform::Bundle::main());
std::string wireguardPacketTunnelIdentifier(const platform::Bundle& bundle = platform::Bundle::main());
std::string packetTunnelGroup(const platform::Bundle& bundle = platform::Bundle::main());

// <data home>/<application bundle identifier>; not created here.
std::filesystem::path applicationSupportURL(const platform::Bundle& bundle = platform::Bundle::main());

// Whole weeks between now and the date, never negative.
std::int64_t weeksSince(platform::Date date);

}  // namespace kestrova
