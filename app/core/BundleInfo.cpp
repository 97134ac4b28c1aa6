/*
 * Reads build settings from a Bundle's information values on each call, with no caching. Also
 * counts calendar weeks between a date and the clock's current time using local wall-clock
 * seconds.
 */
#include "app/core/BundleInfo.hpp"

#include <cmath>
#include <ctime>

#include "platform/foundation/Fatal.hpp"
#include "platform/foundation/Paths.hpp"

namespace kestrova {

std::string infoPlistString(const std::string& key, const platform::Bundle& bundle) {
  auto value = bundle.infoValue(key);
  // A present value of another type, such as a number, stops the program just as a missing key
  // does.
  if (!value || !value->is_string())
    platform::fatalError("Info.json is missing the text value \"" + key + "\"");
  return value->get<std::string>();
}

std::string shortVersionString(const platform::Bundle& bundle) {
  return infoPlistString("CFBundleShortVersionString", bundle);
}

std::string versionString(const platform::Bundle& bundle) {
  return shortVersionString(bundle) + " (" + infoPlistString("CFBundleVersion", bundle) + ")";
}

std::string releaseCode(const platform::Bundle& bundle) {
  auto value = bundle.infoValue("Release Code");
  // Unlike infoPlistString, this reader never stops the program.
  return value && value->is_string() ? value->get<std::string>() : "PRODUCTION";
}

std::int64_t dataStoreVersion(const platform::Bundle& bundle) {
  auto value = bundle.infoValue("Data Store Version");
  if (!value || !value->is_number_integer())
    platform::fatalError("Info.json is missing the integer value \"Data Store Version\"");
  return value->get<std::int64_t>();
}

std::string applicationBundleIdentifier(const platform::Bundle& bundle) {
  return infoPlistString("Application Bundle identifier", bundle);
}

std::string launcherBundleIdentifier(const platform::Bundle& bundle) {
  return infoPlistString("Launcher Bundle identifier", bundle);
}

std::string packetTunnelIdentifier(const platform::Bundle& bundle) {
  return infoPlistString("Packet Tunnel Identifier", bundle);
}

std::string wireguardPacketTunnelIdentifier(const platform::Bundle& bundle) {
  return infoPlistString("Wireguard Packet Tunnel Identifier", bundle);
}

std::string packetTunnelGroup(const platform::Bundle& bundle) {
  return infoPlistString("Packet Tunnel Group", bundle);
}

std::filesystem::path applicationSupportURL(const platform::Bundle& bundle) {
  return platform::dataHome() / applicationBundleIdentifier(bundle);
}

namespace {
// Seconds on the local wall clock: a week of the calendar that spans a
// daylight-saving change is an hour shorter or longer in elapsed time.
double localSeconds(platform::Date date) {
  double seconds = platform::timeIntervalSince1970(date);
  // The value is floored rather than truncated, so a date just before 1970 (-0.5 s) looks up the
  // offset of second -1, the one it falls in.
  std::time_t whole = static_cast<std::time_t>(std::floor(seconds));
  std::tm local{};
  // If the conversion fails, the offset is taken as zero.
  if (!localtime_r(&whole, &local)) return seconds;
  // tm_gmtoff is the zone's offset at that instant, so dates on either side of a daylight-saving
  // change get different offsets.
  return seconds + static_cast<double>(local.tm_gmtoff);
}
}  // namespace

std::int64_t weeksSince(platform::Date date) {
  // Across a spring-forward change, a date 167 elapsed hours ago carries one hour less offset than
  // now, so the local difference is 168 hours, exactly one week.
  double seconds = localSeconds(date) - localSeconds(platform::Clock::current().now());
  constexpr double kWeek = 7 * 24 * 3600.0;
  // Whole weeks are rounded down: 13 days gives 1 and 14 days gives 2, and a future date counts
  // the same as a past one.
  return static_cast<std::int64_t>(std::floor(std::fabs(seconds) / kWeek));
}

}  // namespace kestrova
