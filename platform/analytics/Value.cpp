/*
 * Turns property values into the JSON that is sent, rendering dates as UTC ISO 8601 text with
 * milliseconds.
 */
#include "platform/analytics/Value.hpp"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace platform::analytics {

const Json& Value::json() const {
  // A date value returns a reference to this shared null, which lives for the whole program, so
  // the reference never dangles.
  static const Json null;
  if (auto* json = std::get_if<Json>(&value_)) return *json;
  return null;
}

Json Value::encoded() const { return isDate() ? Json(iso8601(date())) : json(); }

std::string iso8601(Date date) {
  double seconds = timeIntervalSince1970(date);
  double whole = std::floor(seconds);
  auto millis = static_cast<int>(std::lround((seconds - whole) * 1000.0));
  // Rounding can reach a full second: a fraction of .9996 gives 1000 ms. That is carried into the
  // next whole second with 000, so the field keeps three digits.
  if (millis == 1000) {
    whole += 1;
    millis = 0;
  }
  std::time_t time = static_cast<std::time_t>(whole);
  std::tm parts{};
  gmtime_r(&time, &parts);
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900,
                parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, millis);
  return text;
}

Json encodeProperties(const Properties& properties) {
  Json object = Json::object();
  for (const auto& [key, value] : properties) object[key] = value.encoded();
  return object;
}

}  // namespace platform::analytics
