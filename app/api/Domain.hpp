#pragma once

#include <string>

#include "platform/foundation/Json.hpp"

namespace kestrova {

// A pair of service hosts: the authentication host and the API services host.
struct Domain {
  std::string authTokenUrl;
  std::string servicesUrl;
  bool operator==(const Domain&) const = default;
};

// Decoding keeps bare host names: every "/" and then every "https:" is removed.
inline std::string normalisedHost(std::string text) {
  std::erase(text, '/');
  for (auto pos = text.find("https:"); pos != std::string::npos; pos = text.find("https:"))
    text.erase(pos, 6);
  return text;
}

inline void to_json(platform::Json& j, const Domain& v) {
  j = platform::Json{{"authTokenUrl", v.authTokenUrl}, {"servicesUrl", v.servicesUrl}};
}

inline void from_json(const platform::Json& j, Domain& v) {
  v.authTokenUrl = normalisedHost(j.at("authTokenUrl").get<std::string>());
  v.servicesUrl = normalisedHost(j.at("servicesUrl").get<std::string>());
}

}  // namespace kestrova
