#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

struct QueryItem {
  std::string name;
  std::optional<std::string> value;
  bool operator==(const QueryItem&) const = default;
};

// An absolute URL split into its components, with the query as a list of
// items. Items are kept in order and never de-duplicated.
class Url {
 public:
  // Nothing when the text is not an absolute URL with a scheme and a host.
  static std::optional<Url> parse(std::string_view text);

  std::string scheme;
  std::string host;
  std::optional<int> port;
  std::string path;  // percent-encoded, as given
  std::optional<std::vector<QueryItem>> queryItems;
  std::optional<std::string> fragment;

  // The URL text; names and values of query items are percent-encoded.
  std::string absoluteString() const;
  // Appends one path component (adds the slash between).
  Url appendingPathComponent(std::string_view component) const;
  // The last non-empty path component, decoded.
  std::string lastPathComponent() const;
};

// Percent-encoding of a query item's name or value: everything but the
// unreserved characters and a few sub-delimiters safe inside a query item.
std::string percentEncodeQuery(std::string_view text);
std::string percentDecode(std::string_view text);

}  // namespace platform
