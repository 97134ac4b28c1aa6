#include <gtest/gtest.h>

#include "platform/foundation/Url.hpp"

using platform::Url;

TEST(Url, ParsesComponentsAndKeepsQueryItemsInOrder) {
  auto url = Url::parse("https://example.com:8443/a/b%20c?x=1&x=2&flag#frag");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->scheme, "https");
  EXPECT_EQ(url->host, "example.com");
  EXPECT_EQ(url->port, 8443);
  EXPECT_EQ(url->path, "/a/b%20c");
  EXPECT_EQ(url->lastPathComponent(), "b c");
  ASSERT_EQ(url->queryItems->size(), 3u);
  EXPECT_EQ((*url->queryItems)[1], (platform::QueryItem{"x", "2"}));
  EXPECT_EQ((*url->queryItems)[2].value, std::nullopt);
  EXPECT_EQ(url->absoluteString(), "https://example.com:8443/a/b%20c?x=1&x=2&flag#frag");
}

TEST(Url, EncodesQueryNamesAndValues) {
  auto url = *Url::parse("https://h/p");
  url.queryItems = std::vector<platform::QueryItem>{{"v", "2.4.1 (57)"}, {"a&b", "x=y"}};
  EXPECT_EQ(url.absoluteString(), "https://h/p?v=2.4.1%20(57)&a%26b=x%3Dy");
}

TEST(Url, RejectsTextThatIsNotAnAbsoluteUrl) {
  for (const char* text : {"", "example.com/a", "://host", "https://", "https://host:port/"})
    EXPECT_FALSE(Url::parse(text)) << text;
}

TEST(Url, AppendsOnePathComponent) {
  EXPECT_EQ(Url::parse("https://h")->appendingPathComponent("x").absoluteString(), "https://h/x");
  EXPECT_EQ(Url::parse("https://h/a/?q=1")->appendingPathComponent("/x").absoluteString(), "https://h/a/x?q=1");
}
