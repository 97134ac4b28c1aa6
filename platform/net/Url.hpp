#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::net {

using QueryItems = std::vector<std::pair<std::string, std::string>>;

// The parts of an http(s) URL. `host` may carry a port ("127.0.0.1:8443").
// Query names and values are kept decoded and percent-encoded on output.
struct Url {
  std::string scheme = "https";
  std::string host;
  std::string path = "/";
  // Absent: no "?" at all; present but empty: a bare "?".
  std::optional<QueryItems> queryItems;

  std::string string() const;
  // The last path component, decoded; empty for "/" or an empty path.
  std::string lastPathComponent() const;

  // Parses "scheme://host[:port]/path?query"; nothing when it is not such a URL.
  static std::optional<Url> parse(const std::string& text);
};

std::string percentEncode(const std::string& text);
std::optional<std::string> percentDecode(const std::string& text);

}  // namespace platform::net
