#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/foundation/FileKeychain.hpp"
#include "tests/support/TestEnvironment.hpp"

TEST(FileKeychain, StoresPrefixedItemsInAFileOnlyTheUserCanRead) {
  kestrova::test::TemporaryDirectory dir;
  auto path = dir.path() / "app" / "keychain.json";
  auto backend = std::make_shared<platform::FileKeychain>(path);
  platform::Keychain keychain("UserPreferences", backend);

  EXPECT_TRUE(keychain.set("sekret", "com.x.vpnPassword"));
  EXPECT_EQ(backend->read("UserPreferencescom.x.vpnPassword"), "sekret");
  EXPECT_EQ(platform::FileKeychain(path).read("UserPreferencescom.x.vpnPassword"), "sekret");

  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600);

  EXPECT_TRUE(keychain.remove("com.x.vpnPassword"));
  EXPECT_EQ(keychain.get("com.x.vpnPassword"), std::nullopt);
  EXPECT_TRUE(keychain.remove("never.stored"));
}
