/*
 * Converts between URL text and the Url struct's parts. Url::parse splits text into scheme, host,
 * decoded path and decoded query items, and returns nothing for malformed input. Url::string
 * reassembles them, escaping the path leniently and query names and values strictly. The shared
 * percentDecode returns nothing on a broken escape, and that is how parse rejects bad input.
 */
#include "platform/net/Url.hpp"

#include <cctype>

namespace platform::net {

namespace {

bool isUnreserved(unsigned char c) {
  return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Keeps unreserved characters, path delimiters, sub-delimiters and '%' as written; every other
// byte becomes an upper-case %XY escape, so a space becomes %20 and byte 0xC3 becomes %C3.
std::string encodePath(const std::string& path) {
  std::string out;
  for (unsigned char c : path) {
    if (isUnreserved(c) || c == '/' || c == ':' || c == '@' || c == '!' || c == '$' ||
        c == '&' || c == '\'' || c == '(' || c == ')' || c == '*' || c == '+' || c == ',' ||
        c == ';' || c == '=' || c == '%') {
      out += static_cast<char>(c);
    } else {
      static const char* digits = "0123456789ABCDEF";
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  }
  return out;
}

}  // namespace

// Escapes everything outside the unreserved set, including '&', '=', '/' and '+', so a query name
// or value cannot alter the query's structure: "a b&c" becomes "a%20b%26c".
std::string percentEncode(const std::string& text) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (isUnreserved(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  }
  return out;
}

std::optional<std::string> percentDecode(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      // A '%' needs two more characters after it; a trailing "%4" fails rather than reading past
      // the end.
      if (i + 2 >= text.size()) return std::nullopt;
      int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else if (c == '+') {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

std::string Url::string() const {
  std::string out = scheme + "://" + host + encodePath(path.empty() ? "/" : path);
  // Present but empty query items still emit a bare "?", the form parse produces from one.
  if (queryItems) {
    out += '?';
    bool first = true;
    for (const auto& [name, value] : *queryItems) {
      if (!first) out += '&';
      first = false;
      out += percentEncode(name) + '=' + percentEncode(value);
    }
  }
  return out;
}

std::string Url::lastPathComponent() const {
  std::string trimmed = path;
  while (!trimmed.empty() && trimmed.back() == '/') trimmed.pop_back();
  auto slash = trimmed.rfind('/');
  std::string last = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
  return percentDecode(last).value_or(last);
}

std::optional<Url> Url::parse(const std::string& text) {
  auto schemeEnd = text.find("://");
  // Requires a non-empty, letters-only scheme before "://"; "://host" and "host/path" both fail.
  if (schemeEnd == std::string::npos || schemeEnd == 0) return std::nullopt;
  Url url;
  url.scheme = text.substr(0, schemeEnd);
  for (char c : url.scheme) {
    if (!std::isalpha(static_cast<unsigned char>(c))) return std::nullopt;
  }
  std::size_t hostStart = schemeEnd + 3;
  std::size_t hostEnd = text.find_first_of("/?#", hostStart);
  url.host = text.substr(hostStart, hostEnd == std::string::npos ? std::string::npos
                                                                  : hostEnd - hostStart);
  if (url.host.empty()) return std::nullopt;
  for (unsigned char c : url.host) {
    if (c <= ' ' || c == '\\' || c == '"' || c == '<' || c == '>' || c >= 0x7f) {
      return std::nullopt;
    }
  }
  if (hostEnd == std::string::npos) return url;
  std::string rest = text.substr(hostEnd);
  auto hash = rest.find('#');
  if (hash != std::string::npos) rest.resize(hash);
  auto question = rest.find('?');
  std::string rawPath = rest.substr(0, question);
  for (unsigned char c : rest) {
    if (c <= ' ' || c >= 0x7f) return std::nullopt;
  }
  if (!rawPath.empty()) {
    // This call only proves every escape is complete and hex; its result is unused because it
    // would also turn '+' into a space.
    auto decoded = percentDecode(rawPath);
    if (!decoded) return std::nullopt;
    // '+' means a space only in the query.
    std::string plain;
    for (std::size_t i = 0; i < rawPath.size(); ++i) {
      if (rawPath[i] == '%') {
        // Both hex digits exist because the check above succeeded; "/a+b%20c" becomes "/a+b c".
        plain += static_cast<char>(hexValue(rawPath[i + 1]) * 16 + hexValue(rawPath[i + 2]));
        i += 2;
      } else {
        plain += rawPath[i];
      }
    }
    url.path = plain;
  }
  if (question != std::string::npos) {
    QueryItems items;
    std::string query = rest.substr(question + 1);
    std::size_t start = 0;
    // An empty query skips the loop, leaving an empty but present list.
    while (start <= query.size() && !query.empty()) {
      auto amp = query.find('&', start);
      std::string pair = query.substr(start, amp == std::string::npos ? std::string::npos
                                                                      : amp - start);
      // Empty pairs from "&&" or a trailing '&' are skipped; a pair without '=' gets an empty
      // value, so "a&b=2" gives ("a","") and ("b","2").
      if (!pair.empty()) {
        auto eq = pair.find('=');
        auto name = percentDecode(pair.substr(0, eq));
        auto value = eq == std::string::npos ? std::optional<std::string>("")
                                             : percentDecode(pair.substr(eq + 1));
        // One bad escape in any name or value rejects the whole URL.
        if (!name || !value) return std::nullopt;
        items.emplace_back(*name, *value);
      }
      if (amp == std::string::npos) break;
      start = amp + 1;
    }
    url.queryItems = std::move(items);
  }
  return url;
}

}  // namespace platform::net
