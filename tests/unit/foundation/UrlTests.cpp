#include <gtest/gtest.h>

#include "platform/foundation/Url.hpp"

using platform::QueryItem;
using platform::QueryItems;
using platform::Url;

TEST(Url, ParsesComponentsAndKeepsQueryItemsInOrder) {
  auto url = Url::parse("https://example.com:8443/a/b%20c?x=1&x=2&flag&sp=a+b%2Bc#frag");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->scheme, "https");
  EXPECT_EQ(url->host, "example.com");
  EXPECT_EQ(url->port, 8443);
  EXPECT_EQ(url->hostWithPort(), "example.com:8443");
  EXPECT_EQ(url->path, "/a/b%20c");
  EXPECT_EQ(url->lastPathComponent(), "b c");
  EXPECT_EQ(url->queryItems, (QueryItems{{"x", "1"}, {"x", "2"}, {"flag", std::nullopt}, {"sp", "a b+c"}}));
  EXPECT_EQ(url->fragment, "frag");
  EXPECT_EQ(url->absoluteString(), "https://example.com:8443/a/b%20c?x=1&x=2&flag&sp=a%20b%2Bc#frag");

  auto v6 = Url::parse("https://[::1]:9/");
  ASSERT_TRUE(v6);
  EXPECT_EQ(v6->host, "[::1]");
  EXPECT_EQ(v6->port, 9);
}

TEST(Url, BuildsTextFromComponents) {
  struct Case {
    Url url;
    std::string text;
  } cases[] = {
      {Url::make("https", "api.example", "/a/b"), "https://api.example/a/b"},
      // The port travels with the host; a bare "?" stays.
      {Url::make("https", "127.0.0.1:8443", "/p", QueryItems{}), "https://127.0.0.1:8443/p?"},
      {Url::make("https", "h", "/p", QueryItems{{"a b", "x&y=z"}, {"n", ""}, {"flag", std::nullopt}}),
       "https://h/p?a%20b=x%26y%3Dz&n=&flag"},
      {Url::make("https", "h", "/p", QueryItems{{"v", "2.4.1 (57)"}, {"mail", "a+b@c.example"}}),
       "https://h/p?v=2.4.1%20(57)&mail=a%2Bb@c.example"},
      // A path in plain text is encoded; its escapes are kept.
      {Url::make("https", "h", "/d\xC3\xA9j\xC3\xA0 vu/100%/%41"), "https://h/d%C3%A9j%C3%A0%20vu/100%25/%41"},
      {Url::make("https", "h", "no-slash"), "https://h/no-slash"},
      {Url::make("https", "h", ""), "https://h"},
      // A host text that does not split is kept whole.
      {Url::make("https", "h:port", "/"), "https://h:port/"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.url.absoluteString(), c.text);
}

TEST(Url, ParsesWhatItBuilds) {
  Url url = Url::make("https", "127.0.0.1:9", "/a b/c", QueryItems{{"k", "v=1&2 +"}, {"e", ""}, {"f", std::nullopt}});
  auto parsed = Url::parse(url.absoluteString());
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->hostWithPort(), "127.0.0.1:9");
  EXPECT_EQ(parsed->path, "/a%20b/c");
  EXPECT_EQ(parsed->queryItems, url.queryItems);
  EXPECT_EQ(parsed->lastPathComponent(), "c");
  EXPECT_EQ(parsed->absoluteString(), url.absoluteString());
}

TEST(Url, RejectsTextThatIsNotAnAbsoluteUrl) {
  for (const char* text : {"", "no scheme", "example.com/a", "://host", "1http://h/", "https://", "https://host:port/",
                           "https://h:70000/", "https://:80/", "https://[::1/", "https://h/%zz", "https://h/?q=%4",
                           "https://h o/", "https://h/\xC3\xA9", "https://h/a\tb"})
    EXPECT_FALSE(Url::parse(text)) << text;
}

TEST(Url, AppendsOnePathComponent) {
  EXPECT_EQ(Url::parse("https://h")->appendingPathComponent("x").absoluteString(), "https://h/x");
  EXPECT_EQ(Url::parse("https://h/a/?q=1")->appendingPathComponent("/x").absoluteString(), "https://h/a/x?q=1");
  EXPECT_EQ(Url::parse("https://h/a")->appendingPathComponent("b c").absoluteString(), "https://h/a/b%20c");
}
