/*
 * Parses, builds and prints absolute URLs and percent-encodes their parts. parse rejects bad
 * bytes, cuts fragment, query and path off the text in that order, then checks the authority and
 * escapes. Query names and values are decoded on the way in and encoded again by absoluteString,
 * while the path stays encoded as given and only its unsafe bytes are escaped on output.
 */
#include "platform/foundation/Url.hpp"

#include <cctype>
#include <charconv>

namespace platform {

namespace {

constexpr const char* kHexDigits = "0123456789ABCDEF";

bool isUnreserved(unsigned char c) {
  return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

// Characters left bare in a query name or value; '&', '=', '+' and '#' are absent, so they get
// escaped and cannot split an item or read as a space.
bool isQuerySafe(unsigned char c) {
  if (isUnreserved(c)) return true;
  switch (c) {
    case '!': case '$': case '\'': case '(': case ')': case '*': case ',': case ';': case ':':
    case '@': case '/': case '?':
      return true;
    default:
      return false;
  }
}

// Characters left bare in a path; '?' and '#' are absent, so a path holding them cannot start a
// query or fragment in the output.
bool isPathSafe(unsigned char c) {
  if (isUnreserved(c)) return true;
  switch (c) {
    case '/': case ':': case '@': case '!': case '$': case '&': case '\'': case '(': case ')':
    case '*': case '+': case ',': case ';': case '=':
      return true;
    default:
      return false;
  }
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isEscapeAt(std::string_view text, size_t i) {
  // Both digits must lie inside the text: for "a%4" the escape at 1 fails since 3 is not below the
  // size 3.
  return text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0;
}

// Every '%' starts a two-digit hex escape.
bool hasValidEscapes(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && !isEscapeAt(text, i)) return false;
  }
  return true;
}

void appendEscaped(std::string& out, unsigned char c) {
  out += '%';
  // High nibble, then low: byte 0x20 gives "%20".
  out += kHexDigits[c >> 4];
  out += kHexDigits[c & 15];
}

// Keeps the path's escapes; encodes what may not stand in a path (a stray
// '%' included), so a path given in plain text still makes a valid URL.
std::string encodePath(std::string_view path) {
  std::string out;
  for (size_t i = 0; i < path.size(); ++i) {
    auto c = static_cast<unsigned char>(path[i]);
    // A valid escape is copied as it is, so "%20" is not escaped again to "%2520".
    if (isPathSafe(c) || (c == '%' && isEscapeAt(path, i))) {
      out += static_cast<char>(c);
    } else {
      appendEscaped(out, c);
    }
  }
  return out;
}

// Query names and values travel form-encoded: '+' is a space.
std::string decodeQueryComponent(std::string_view text) {
  std::string plain(text);
  for (char& c : plain) {
    // Pluses turn to spaces before decoding, so an escaped plus survives: "a+b%2Bc" gives "a b+c".
    if (c == '+') c = ' ';
  }
  return percentDecode(plain);
}

QueryItems parseQuery(std::string_view q) {
  QueryItems items;
  size_t start = 0;
  // Using <= runs one more pass after the last '&', so the final item is read; empty parts, as in
  // "a&&b" or a bare "?", add nothing.
  while (start <= q.size()) {
    size_t end = q.find('&', start);
    if (end == std::string_view::npos) end = q.size();
    std::string_view part = q.substr(start, end - start);
    if (!part.empty()) {
      size_t eq = part.find('=');
      // "flag" gives a name with no value; "a=" gives an empty value, and only the first '='
      // splits, so "a=b=c" has the value "b=c".
      if (eq == std::string_view::npos)
        items.push_back({decodeQueryComponent(part), std::nullopt});
      else
        items.push_back({decodeQueryComponent(part.substr(0, eq)), decodeQueryComponent(part.substr(eq + 1))});
    }
    start = end + 1;
  }
  return items;
}

struct Authority {
  std::string host;
  std::optional<int> port;
};

// "host", "host:port", "[v6]" or "[v6]:port".
std::optional<Authority> splitAuthority(std::string_view authority) {
  std::string_view host = authority;
  std::optional<std::string_view> portText;
  // A bracketed host keeps its brackets and may be followed only by ":port", so the colons inside
  // an IPv6 address are not read as a port.
  if (!authority.empty() && authority.front() == '[') {
    size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = authority.substr(0, close + 1);
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::nullopt;
      portText = after.substr(1);
    }
  } else if (size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    portText = authority.substr(colon + 1);
  }
  if (host.empty() || host == "[]") return std::nullopt;
  for (char c : host) {
    if (c == '\\' || c == '"' || c == '<' || c == '>') return std::nullopt;
  }
  Authority out{std::string(host), std::nullopt};
  if (portText) {
    int port = -1;
    auto [end, ec] = std::from_chars(portText->data(), portText->data() + portText->size(), port);
    // The whole text must be a number within 0..65535: "80x" fails on its leftover byte and
    // "70000" on the range.
    if (ec != std::errc() || end != portText->data() + portText->size() || port < 0 || port > 65535) {
      return std::nullopt;
    }
    out.port = port;
  }
  return out;
}

}  // namespace

std::string percentEncodeQuery(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (isQuerySafe(c)) {
      out += static_cast<char>(c);
    } else {
      appendEscaped(out, c);
    }
  }
  return out;
}

std::string percentDecode(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (isEscapeAt(text, i)) {
      out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::optional<Url> Url::parse(std::string_view text) {
  for (unsigned char c : text) {
    // A space, a control byte, DEL or any non-ASCII byte rejects the whole text before any
    // splitting.
    if (c <= ' ' || c >= 0x7f) return std::nullopt;
  }
  size_t colon = text.find("://");
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  Url url;
  url.scheme = std::string(text.substr(0, colon));
  if (!std::isalpha(static_cast<unsigned char>(url.scheme.front()))) return std::nullopt;
  for (char c : url.scheme)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return std::nullopt;
  std::string_view rest = text.substr(colon + 3);
  if (size_t hash = rest.find('#'); hash != std::string_view::npos) {
    // The fragment is cut first and kept raw, so a '?' after '#' stays in the fragment.
    url.fragment = std::string(rest.substr(hash + 1));
    rest = rest.substr(0, hash);
  }
  std::optional<std::string_view> query;
  if (size_t qm = rest.find('?'); qm != std::string_view::npos) {
    query = rest.substr(qm + 1);
    rest = rest.substr(0, qm);
  }
  size_t slash = rest.find('/');
  auto authority = splitAuthority(rest.substr(0, slash));
  if (!authority) return std::nullopt;
  url.host = std::move(authority->host);
  url.port = authority->port;
  url.path = slash == std::string_view::npos ? "" : std::string(rest.substr(slash));
  if (!hasValidEscapes(url.path)) return std::nullopt;
  if (query) {
    if (!hasValidEscapes(*query)) return std::nullopt;
    url.queryItems = parseQuery(*query);
  }
  return url;
}

Url Url::make(std::string scheme, std::string_view hostWithPort, std::string path,
              std::optional<QueryItems> queryItems) {
  Url url;
  url.scheme = std::move(scheme);
  if (auto authority = splitAuthority(hostWithPort)) {
    url.host = std::move(authority->host);
    url.port = authority->port;
  } else {
    // A host that does not split, such as an empty one, is stored as given with no port.
    url.host = std::string(hostWithPort);
  }
  url.path = std::move(path);
  url.queryItems = std::move(queryItems);
  return url;
}

std::string Url::hostWithPort() const {
  return port ? host + ":" + std::to_string(*port) : host;
}

std::string Url::absoluteString() const {
  std::string out = scheme + "://" + hostWithPort();
  // Without its leading slash the path would run into the host.
  if (!path.empty() && path.front() != '/') out += '/';
  out += encodePath(path);
  if (queryItems) {
    out += '?';
    bool first = true;
    for (auto& item : *queryItems) {
      if (!first) out += '&';
      first = false;
      out += percentEncodeQuery(item.name);
      if (item.value) out += "=" + percentEncodeQuery(*item.value);
    }
  }
  if (fragment) out += "#" + *fragment;
  return out;
}

Url Url::appendingPathComponent(std::string_view component) const {
  Url copy = *this;
  // Exactly one slash joins the parts: path "/a" with "/b" or "b" gives "/a/b", and an empty path
  // gives "/b". The component is not encoded here; absoluteString escapes its unsafe bytes.
  if (copy.path.empty() || copy.path.back() != '/') copy.path += '/';
  std::string_view c = component;
  while (!c.empty() && c.front() == '/') c.remove_prefix(1);
  copy.path += std::string(c);
  return copy;
}

std::string Url::lastPathComponent() const {
  std::string_view p = path;
  while (!p.empty() && p.back() == '/') p.remove_suffix(1);
  // Trailing slashes are trimmed first, so "/a/b%20c/" gives "b c"; a path of only slashes gives
  // an empty string.
  size_t slash = p.rfind('/');
  return percentDecode(slash == std::string_view::npos ? p : p.substr(slash + 1));
}

}  // namespace platform
