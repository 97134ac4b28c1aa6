#include <gtest/gtest.h>

#include <fstream>

#include "platform/desktop/LoginItem.hpp"
#include "platform/foundation/AtomicFile.hpp"
#include "platform/foundation/Paths.hpp"
#include "tests/support/TestEnvironment.hpp"

namespace fs = std::filesystem;
using platform::desktop::loginItemEntryPath;
using platform::desktop::setLoginItemEnabled;

namespace {

const std::string kId = "com.kestrova.vpn.launcher";

std::string execLine(const fs::path& entry) {
  std::ifstream in(entry);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("Exec=", 0) == 0) return line;
  return {};
}

}  // namespace

class LoginItemTest : public ::testing::Test {
 protected:
  kestrova::test::IsolatedEnvironment env;
};

TEST_F(LoginItemTest, EnableWritesAutostartEntryAndDisableRemovesIt) {
  auto entry = platform::configHome() / "autostart" / (kId + ".desktop");
  EXPECT_EQ(loginItemEntryPath(kId), entry);

  ASSERT_EQ(setLoginItemEnabled(kId, "/opt/kestrova/bin/KestrovaVPNLauncher", true), std::nullopt);
  auto first = platform::readFile(entry);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->rfind("[Desktop Entry]\n", 0), 0u);
  EXPECT_NE(first->find("Type=Application\n"), std::string::npos);
  EXPECT_EQ(execLine(entry), "Exec=\"/opt/kestrova/bin/KestrovaVPNLauncher\"");

  // Enabling on every launch must leave exactly the same single entry.
  ASSERT_EQ(setLoginItemEnabled(kId, "/opt/kestrova/bin/KestrovaVPNLauncher", true), std::nullopt);
  EXPECT_EQ(platform::readFile(entry), first);
  EXPECT_EQ(std::distance(fs::directory_iterator(entry.parent_path()), fs::directory_iterator()),
            1);

  ASSERT_EQ(setLoginItemEnabled(kId, "/opt/kestrova/bin/KestrovaVPNLauncher", false), std::nullopt);
  EXPECT_FALSE(fs::exists(entry));
  EXPECT_EQ(setLoginItemEnabled(kId, "/opt/kestrova/bin/KestrovaVPNLauncher", false), std::nullopt);
}

TEST_F(LoginItemTest, ExecQuotesAndEscapesTheProgramPath) {
  struct Case {
    const char* path;
    const char* exec;
  } cases[] = {
      {"/home/a b/bin/L", R"(Exec="/home/a b/bin/L")"},
      {"/x/$HOME/L", R"(Exec="/x/\\$HOME/L")"},
      {"/x/100%/L", R"(Exec="/x/100%%/L")"},
      {"/x/\"q\"/L", R"(Exec="/x/\\"q\\"/L")"},
      {"/x/back\\slash/L", R"(Exec="/x/back\\\\slash/L")"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(setLoginItemEnabled(kId, c.path, true), std::nullopt) << c.path;
    EXPECT_EQ(execLine(loginItemEntryPath(kId)), c.exec) << c.path;
  }
}

TEST_F(LoginItemTest, RefusesUnsafeInputAndReportsWriteFailures) {
  for (std::string id : {"", "../escape", "a/b", ".hidden", "id with space"}) {
    EXPECT_NE(setLoginItemEnabled(id, "/bin/L", true), std::nullopt) << id;
    EXPECT_NE(setLoginItemEnabled(id, "/bin/L", false), std::nullopt) << id;
  }
  EXPECT_NE(setLoginItemEnabled(kId, "relative/L", true), std::nullopt);
  EXPECT_NE(setLoginItemEnabled(kId, "/bin/new\nline", true), std::nullopt);
  EXPECT_FALSE(fs::exists(platform::configHome() / "autostart"));
  EXPECT_FALSE(fs::exists(platform::configHome() / "escape.desktop"));

  // A folder that cannot hold the entry is a reported failure, not a silent success.
  ASSERT_EQ(platform::writeFileAtomically(platform::configHome() / "autostart", "not a folder"),
            std::nullopt);
  EXPECT_NE(setLoginItemEnabled(kId, "/bin/L", true), std::nullopt);
}
