/*
 * Checks that Url builds percent-encoded text from scheme, host, path and query items, parses its
 * own output back into the same parts, and rejects text that is not a usable HTTP URL.
 */
#include <gtest/gtest.h>

#include "platform/net/Url.hpp"

using platform::net::QueryItems;
using platform::net::Url;

TEST(Url, BuildsTextFromComponents) {
  struct Case {
    Url url;
    std::string text;
  } cases[] = {
      {{"https", "api.example", "/a/b", std::nullopt}, "https://api.example/a/b"},
      {{"https", "127.0.0.1:8443", "/p", QueryItems{}}, "https://127.0.0.1:8443/p?"},
      {{"https", "h", "/p", QueryItems{{"a b", "x&y=z"}, {"n", ""}}}, "https://h/p?a%20b=x%26y%3Dz&n="},
      {{"https", "h", "/d\xC3\xA9j\xC3\xA0 vu", std::nullopt}, "https://h/d%C3%A9j%C3%A0%20vu"},
  };
  // An empty query list still adds a trailing ?, while no query adds none; spaces, & and = in
  // items are escaped.
  for (const auto& c : cases) EXPECT_EQ(c.url.string(), c.text);
}

TEST(Url, ParsesWhatItBuilds) {
  Url url{"https", "127.0.0.1:9", "/a b/c", QueryItems{{"k", "v=1&2"}, {"e", ""}}};
  auto parsed = Url::parse(url.string());
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->host, "127.0.0.1:9");
  EXPECT_EQ(parsed->path, "/a b/c");
  EXPECT_EQ(parsed->queryItems, url.queryItems);
  EXPECT_EQ(parsed->lastPathComponent(), "c");
}

TEST(Url, RejectsTextThatIsNotAnHttpUrl) {
  // Empty scheme or host, a bad percent escape and a space in the host each fail.
  for (const char* text : {"", "no scheme", "https://", "://host", "https://h/%zz", "https://h o/"}) {
    EXPECT_FALSE(Url::parse(text)) << text;
  }
}
