/*
 * Tests values read from the bundle info, the support folder location and the week arithmetic,
 * each against the isolated environment's bundle, folders and clock. The last test changes the
 * process time zone through TZ and restores it afterwards, so local-time results elsewhere in the
 * process depend on that restore.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "app/core/BundleInfo.hpp"
#include "tests/support/TestEnvironment.hpp"

using namespace kestrova;

struct BundleInfoTest : ::testing::Test {
  test::IsolatedEnvironment env;
};

TEST_F(BundleInfoTest, VersionStringIsShortVersionBlankAndBuildInParentheses) {
  env.bundle().setInfoValue("CFBundleShortVersionString", "2.4.1");
  env.bundle().setInfoValue("CFBundleVersion", "57");
  EXPECT_EQ(versionString(), "2.4.1 (57)");
}

TEST_F(BundleInfoTest, ReleaseCodeFallsBackToProduction) {
  env.bundle().setInfoValue("Release Code", "BETA");
  EXPECT_EQ(releaseCode(), "BETA");
  env.bundle().setInfoValue("Release Code", 5);
  // A value that is not a string is treated as missing.
  EXPECT_EQ(releaseCode(), "PRODUCTION");
  env.bundle().removeInfoValue("Release Code");
  EXPECT_EQ(releaseCode(), "PRODUCTION");
}

TEST_F(BundleInfoTest, ApplicationSupportFolderEndsInTheApplicationId) {
  EXPECT_EQ(applicationSupportURL().filename(), applicationBundleIdentifier());
  // The folder sits directly under the environment's data directory.
  EXPECT_EQ(applicationSupportURL().parent_path(), env.root() / "data");
}

TEST_F(BundleInfoTest, MissingMandatoryKeyStopsTheProgramNamingTheKey) {
  // The threadsafe style makes each death check re-run the test in a fresh child process, so the
  // child builds its own fixture rather than inheriting forked state.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  env.bundle().removeInfoValue("Packet Tunnel Group");
  EXPECT_DEATH(packetTunnelGroup(), "Packet Tunnel Group");
  // A mandatory number stored as a string counts as missing and also stops the program.
  env.bundle().setInfoValue("Data Store Version", "3");
  EXPECT_DEATH(dataStoreVersion(), "Data Store Version");
}

TEST_F(BundleInfoTest, WeeksSinceCountsWholeWeeksEitherWay) {
  const double day = 24 * 3600.0;
  auto now = platform::Clock::current().now();
  auto at = [&](double days) { return platform::dateFromTimeIntervalSince1970(platform::timeIntervalSince1970(now) + days * day); };
  // Weeks are whole and counted by size in either direction: 15 days either way is 2, 6.9 days is
  // 0 and exactly 7 days is 1.
  const std::pair<double, std::int64_t> cases[] = {{-15, 2}, {15, 2}, {0, 0}, {-6.9, 0}, {-7, 1}, {-70, 10}};
  for (auto [days, weeks] : cases) EXPECT_EQ(weeksSince(at(days)), weeks) << days;
}

TEST_F(BundleInfoTest, WeeksSinceCountsCalendarWeeksAcrossADaylightSavingChange) {
  const char* previous = std::getenv("TZ");
  std::string saved = previous ? previous : "";
  // Central European rules, given inline so no zone database is needed.
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  // Sunday 2024-04-07 12:00 CEST; two calendar weeks back is 2024-03-24
  // 12:00 CET, 14 days less one hour of elapsed time.
  env.clock().set(platform::dateFromTimeIntervalSince1970(1712484000));
  // Exactly two calendar weeks counts as 2, and 60 seconds later the count drops to 1, so weeks
  // follow calendar days rather than fixed 168-hour spans.
  EXPECT_EQ(weeksSince(platform::dateFromTimeIntervalSince1970(1711278000)), 2);
  EXPECT_EQ(weeksSince(platform::dateFromTimeIntervalSince1970(1711278000 + 60)), 1);
  // The previous TZ is put back, or removed if there was none, and tzset rereads it.
  if (previous)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}
