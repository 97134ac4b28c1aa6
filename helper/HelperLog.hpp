#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kestrova::helper {

// The helper's lines. "@Helper …" lines go to standard output and to the
// system log (info, tagged with the helper's identifier and the category
// "HelperTOOL"); "@CODESIGN …" trace lines go to standard output only; an
// admission failure is also written to the system log as an error.
void helperLog(std::string_view line);
void helperSystemLogOnly(std::string_view line);
void helperPrint(std::string_view line);
void helperSystemLogError(std::string_view text);

// The identifier the system-log lines carry (the helper's bundle identifier).
void setHelperLogIdentifier(std::string identifier);

// Tests capture what would reach the system log.
using SystemLogSink = std::function<void(int priority, std::string_view text)>;
void setSystemLogSink(SystemLogSink sink);

}  // namespace kestrova::helper
