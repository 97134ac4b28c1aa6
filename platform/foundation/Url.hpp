#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

struct QueryItem {
  std::string name;
  std::optional<std::string> value;  // none: a bare name ("?flag")
  bool operator==(const QueryItem&) const = default;
};

using QueryItems = std::vector<QueryItem>;

// An absolute URL split into its components, with the query as a list of
// items. Items are kept in order and never de-duplicated.
class Url {
 public:
  // Nothing when the text is not an absolute URL with a scheme and a host,
  // or holds a space, a control or non-ASCII byte, a non-numeric port or a
  // broken percent escape. In the query, '+' reads as a space.
  static std::optional<Url> parse(std::string_view text);
  // From a host that may carry a port ("127.0.0.1:8443"), a path and query
  // items. A host text that does not split cleanly is kept whole.
  static Url make(std::string scheme, std::string_view hostWithPort, std::string path = "/",
                  std::optional<QueryItems> queryItems = std::nullopt);

  std::string scheme;
  std::string host;
  std::optional<int> port;
  // Percent-encoded; bytes that may not stand in a path are encoded on output.
  std::string path;
  // Decoded names and values. None: no "?" at all; empty: a bare "?".
  std::optional<QueryItems> queryItems;
  std::optional<std::string> fragment;

  // "host" or "host:port", the form the bundle's service hosts take.
  std::string hostWithPort() const;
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
// Decodes %XX escapes; a '%' not followed by two hex digits stays as it is.
std::string percentDecode(std::string_view text);

}  // namespace platform
