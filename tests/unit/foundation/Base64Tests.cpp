#include <gtest/gtest.h>

#include "platform/foundation/Base64.hpp"

using platform::base64Decode;
using platform::base64Encode;
using platform::bytesOf;

TEST(Base64, Rfc4648Vectors) {
  const std::pair<const char*, const char*> vectors[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"}};
  for (auto& [plain, encoded] : vectors) {
    EXPECT_EQ(base64Encode(bytesOf(plain)), encoded);
    EXPECT_EQ(base64Decode(encoded), bytesOf(plain));
  }
}

TEST(Base64, StrictDecodingRejectsForeignCharactersAndBadPadding) {
  for (const char* bad : {"Zm9v\n", "Zm9", "Z===", "Zm=v", "Zm9v$A==", "Zg==Zg=="})
    EXPECT_FALSE(base64Decode(bad)) << bad;
}
