#include "platform/foundation/Url.hpp"

#include <cctype>
#include <charconv>

namespace platform {

namespace {
bool isQuerySafe(unsigned char c) {
  if (std::isalnum(c)) return true;
  switch (c) {
    case '-': case '.': case '_': case '~': case '!': case '$': case '\'': case '(': case ')':
    case '*': case ',': case ';': case ':': case '@': case '/': case '?':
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

std::vector<QueryItem> parseQuery(std::string_view q) {
  std::vector<QueryItem> items;
  size_t start = 0;
  while (start <= q.size()) {
    size_t end = q.find('&', start);
    if (end == std::string_view::npos) end = q.size();
    std::string_view part = q.substr(start, end - start);
    if (!part.empty()) {
      size_t eq = part.find('=');
      if (eq == std::string_view::npos)
        items.push_back({percentDecode(part), std::nullopt});
      else
        items.push_back({percentDecode(part.substr(0, eq)), percentDecode(part.substr(eq + 1))});
    }
    start = end + 1;
  }
  return items;
}
}  // namespace

std::string percentEncodeQuery(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (isQuerySafe(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string percentDecode(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hexValue(text[i + 1]);
      int lo = hexValue(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::optional<Url> Url::parse(std::string_view text) {
  Url url;
  size_t colon = text.find("://");
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  url.scheme = std::string(text.substr(0, colon));
  for (char c : url.scheme)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return std::nullopt;
  std::string_view rest = text.substr(colon + 3);
  if (size_t hash = rest.find('#'); hash != std::string_view::npos) {
    url.fragment = std::string(rest.substr(hash + 1));
    rest = rest.substr(0, hash);
  }
  std::optional<std::string_view> query;
  if (size_t qm = rest.find('?'); qm != std::string_view::npos) {
    query = rest.substr(qm + 1);
    rest = rest.substr(0, qm);
  }
  size_t slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  url.path = slash == std::string_view::npos ? "" : std::string(rest.substr(slash));
  if (size_t pc = authority.rfind(':'); pc != std::string_view::npos && authority.find(']') == std::string_view::npos) {
    int port = 0;
    auto portText = authority.substr(pc + 1);
    auto [p, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    if (ec != std::errc() || p != portText.data() + portText.size()) return std::nullopt;
    url.port = port;
    authority = authority.substr(0, pc);
  }
  if (authority.empty()) return std::nullopt;
  url.host = std::string(authority);
  if (query) url.queryItems = parseQuery(*query);
  return url;
}

std::string Url::absoluteString() const {
  std::string out = scheme + "://" + host;
  if (port) out += ":" + std::to_string(*port);
  out += path;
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
  if (copy.path.empty() || copy.path.back() != '/') copy.path += '/';
  std::string_view c = component;
  while (!c.empty() && c.front() == '/') c.remove_prefix(1);
  copy.path += std::string(c);
  return copy;
}

std::string Url::lastPathComponent() const {
  std::string_view p = path;
  while (!p.empty() && p.back() == '/') p.remove_suffix(1);
  size_t slash = p.rfind('/');
  return percentDecode(slash == std::string_view::npos ? p : p.substr(slash + 1));
}

}  // namespace platform
