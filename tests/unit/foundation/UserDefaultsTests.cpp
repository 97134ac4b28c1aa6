/*
 * Tests a key-value store kept in a JSON file by writing through one instance and reopening the
 * same path with a second to see what was persisted. DefaultsTest gives each test a fresh
 * directory with one fixed file name. The cases cover typed round trips, lenient conversions on
 * read, registered values that stay in memory, recovery from a file that does not parse, and a
 * writer process killed mid-stream.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>

#include "platform/foundation/AtomicFile.hpp"
#include "platform/foundation/Log.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "tests/support/TestEnvironment.hpp"

using platform::Json;
using platform::UserDefaults;

namespace {
struct DefaultsTest : ::testing::Test {
  kestrova::test::TemporaryDirectory dir;
  std::filesystem::path file() const { return dir.path() / "defaults.json"; }
};
}  // namespace

TEST_F(DefaultsTest, TypedValuesSurviveAReload) {
  // The half second checks that fractions of a second survive the round trip.
  auto date = platform::dateFromAbsoluteTime(123456.5);
  {
    // The inner scope ends this instance before the reload, so the second instance reads only what
    // reached the file.
    UserDefaults d(file());
    d.setBool("b", true);
    d.setInteger("i", -42);
    d.setDouble("x", 2.5);
    d.setString("s", "tekst");
    d.setData("data", {0, 1, 255});
    d.setDate("date", date);
    d.set("arr", Json::array({UserDefaults::dataValue({7})}));
    d.set("dict", Json{{"a", 1}});
  }
  UserDefaults d(file());
  EXPECT_TRUE(d.boolForKey("b"));
  EXPECT_EQ(d.integerForKey("i"), -42);
  EXPECT_DOUBLE_EQ(d.doubleForKey("x"), 2.5);
  EXPECT_EQ(d.stringForKey("s"), "tekst");
  EXPECT_EQ(d.dataForKey("data"), (platform::Bytes{0, 1, 255}));
  EXPECT_EQ(d.dateForKey("date"), date);
  EXPECT_EQ(d.arrayForKey("arr")->size(), 1u);
  EXPECT_EQ((*d.dictionaryForKey("dict"))["a"], 1);
  // Tagged values are not dictionaries, and data is not a date.
  EXPECT_FALSE(d.dictionaryForKey("data"));
  EXPECT_FALSE(d.dateForKey("data"));
}

TEST_F(DefaultsTest, ConvertingReadsAndAbsentValues) {
  UserDefaults d(file());
  struct Case {
    Json stored;
    bool asBool;
    std::int64_t asInt;
  } cases[] = {
      {Json(1), true, 1}, {Json(0), false, 0}, {Json("YES"), true, 0}, {Json("7"), true, 7},
      {Json("abc"), false, 0}, {Json::array(), false, 0}, {Json(true), true, 1},
  };
  // Each case overwrites the same key; e.g. the text "7" reads as true and 7, while "YES" reads as
  // true but 0.
  for (auto& c : cases) {
    d.set("k", c.stored);
    EXPECT_EQ(d.boolForKey("k"), c.asBool) << c.stored;
    EXPECT_EQ(d.integerForKey("k"), c.asInt) << c.stored;
  }
  EXPECT_FALSE(d.has("missing"));
  EXPECT_FALSE(d.boolForKey("missing"));
  EXPECT_EQ(d.stringForKey("missing"), std::nullopt);
}

TEST_F(DefaultsTest, RegisteredDefaultsAreReadButNeverWritten) {
  {
    UserDefaults d(file());
    // Registered values answer reads but stay out of the file, which the reload below checks.
    d.registerDefaults({{"r", true}});
    EXPECT_TRUE(d.boolForKey("r"));
    d.setBool("other", true);
  }
  UserDefaults reloaded(file());
  EXPECT_FALSE(reloaded.has("r"));
  EXPECT_TRUE(reloaded.has("other"));
}

TEST_F(DefaultsTest, CorruptFileIsMovedAsideAndTheStoreStartsEmpty) {
  // Plants a file that does not parse as JSON before the store first opens it.
  ASSERT_FALSE(platform::writeFileAtomically(file(), "{ not json"));
  platform::LogCapture log;
  UserDefaults d(file());
  EXPECT_FALSE(d.has("anything"));
  EXPECT_TRUE(log.contains("corrupt"));
  // Exactly one renamed file with the corrupt- prefix shows the bad file was kept aside once.
  int aside = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path()))
    if (e.path().filename().string().find("defaults.json.corrupt-") == 0) ++aside;
  EXPECT_EQ(aside, 1);
  d.setBool("fresh", true);
  EXPECT_TRUE(UserDefaults(file()).boolForKey("fresh"));
}

// A writer killed at an arbitrary moment must leave a valid file that holds
// every value whose set() had returned.
TEST_F(DefaultsTest, KilledWriterLeavesAValidFileWithEveryCompletedWrite) {
  // Each number the child prints on the pipe marks a set() that had returned.
  const char* writer = DEFAULTS_WRITER;
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::dup2(fds[1], 1);
    ::close(fds[0]);
    ::execl(writer, writer, file().c_str(), nullptr);
    ::_exit(127);
  }
  ::close(fds[1]);
  FILE* out = ::fdopen(fds[0], "r");
  long last = -1;
  char line[64];
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Stops at index 300 or later, at end of stream, or after sixty seconds.
  while (last < 300 && std::chrono::steady_clock::now() < deadline && std::fgets(line, sizeof line, out))
    last = std::atol(line);
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Lines already in the pipe were completed writes too.
  while (std::fgets(line, sizeof line, out)) {
    // A line without its newline may have been cut by the kill, so only complete lines count.
    if (std::string(line).back() == '\n') last = std::atol(line);
  }
  std::fclose(out);
  ASSERT_GE(last, 300);

  auto text = platform::readFile(file());
  ASSERT_TRUE(text);
  // With exceptions off, bad JSON parses to a discarded value, reported as a torn file.
  Json stored = Json::parse(*text, nullptr, false);
  ASSERT_FALSE(stored.is_discarded()) << "torn file";
  // Every index up to the last reported must be present, e.g. k17 holding 17.
  for (long i = 0; i <= last; ++i) {
    auto key = "k" + std::to_string(i);
    ASSERT_TRUE(stored.contains(key)) << key;
    EXPECT_EQ(stored[key], i);
  }
}
