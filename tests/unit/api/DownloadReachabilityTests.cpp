#include "tests/unit/api/ApiFixture.hpp"

#include <cmath>

#include "app/core/BundleInfo.hpp"
#include "platform/foundation/NotificationCenter.hpp"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;
using platform::net::ReachabilityStatus;

class NetworkingDownloadTest : public ApiTest {
 protected:
  struct Outcome {
    std::optional<Networking::DownloadResult> result;
    std::vector<double> fractions;
  };
  // Both callbacks capture outcome by reference, so the Outcome must outlive the download.
  std::string start(Endpoint endpoint, Outcome& outcome) {
    return networking->download(
        endpoint, [&outcome](const platform::net::DownloadProgress& p, double) { outcome.fractions.push_back(p.fractionCompleted()); },
        [&outcome](Networking::DownloadResult r) { outcome.result = std::move(r); });
  }
};

// Two downloads run at once and get distinct ids, and both stay in the registry until they finish.
// The stable package lands in the application support directory under its own name at 512 KiB,
// with progress ending at 1.0. Each endpoint hits its own server path once.
TEST_F(NetworkingDownloadTest, PackageLandsInApplicationSupportUnderItsName) {
  Outcome first, second;
  std::string a = start(Endpoint::DownloadUpdate, first);
  std::string b = start(Endpoint::DownloadUpdateBeta, second);
  EXPECT_NE(a, b);
  EXPECT_EQ(networking->downloadRequests().size(), 2u);
  ASSERT_TRUE(runLoopUntil(env.loop(), [&] { return first.result && second.result; }));
  EXPECT_TRUE(networking->downloadRequests().empty());
  ASSERT_FALSE(first.result->error) << first.result->error->description;
  EXPECT_EQ(first.result->fileURL, applicationSupportURL() / "Kestrova.pkg");
  EXPECT_EQ(fs::file_size(*first.result->fileURL), 512u * 1024);
  ASSERT_FALSE(first.fractions.empty());
  EXPECT_DOUBLE_EQ(first.fractions.back(), 1.0);
  EXPECT_EQ(server.requestsTo("/macOS/Kestrova.pkg").size(), 1u);
  EXPECT_EQ(server.requestsTo("/mac-2.0/packages/Beta/Kestrova.pkg").size(), 1u);
}

TEST_F(NetworkingDownloadTest, UnsafeSuggestedNamesAreReducedToABaseName) {
  struct Case {
    const char* name;
    const char* expected;
  } cases[] = {
      {"../../evil.pkg", "evil.pkg"}, {"a/b\\c.pkg", "c.pkg"}, {"..", ""}, {"", ""}, {"ok\n.pkg", "ok.pkg"},
  };
  for (const auto& c : cases) EXPECT_EQ(Networking::sanitisedFileName(c.name), c.expected) << c.name;

  server.setCannedResponse("/macOS/Kestrova.pkg",
                           {200, "data", "application/octet-stream", 0, {{"Content-Disposition", "attachment; filename=\"../..\""}}});
  Outcome outcome;
  start(Endpoint::DownloadUpdate, outcome);
  ASSERT_TRUE(runLoopUntil(env.loop(), [&] { return outcome.result.has_value(); }));
  ASSERT_TRUE(outcome.result->fileURL);
  EXPECT_EQ(outcome.result->fileURL->filename(), "Kestrova.pkg") << "falls back to the URL's last component";
  EXPECT_TRUE(fs::is_directory(applicationSupportURL()));
}

TEST_F(NetworkingDownloadTest, CancelAndNotFoundFailWithoutAFile) {
  // Pacing slows the package enough that the download is still running when the first progress
  // report arrives, which is when the test cancels it.
  server.setPackagePacing(8 * 1024, 0.05);
  Outcome cancelled;
  std::string id = start(Endpoint::DownloadUpdate, cancelled);
  ASSERT_TRUE(runLoopUntil(env.loop(), [&] { return !cancelled.fractions.empty(); }));
  EXPECT_TRUE(networking->cancelDownload(id));
  ASSERT_TRUE(runLoopUntil(env.loop(), [&] { return cancelled.result.has_value(); }));
  ASSERT_TRUE(cancelled.result->error);
  EXPECT_EQ(cancelled.result->error->code, platform::net::ErrorCode::Cancelled);
  // The cancelled download reports the Cancelled code and leaves the registry, so a second cancel
  // of the same id returns false.
  EXPECT_FALSE(networking->cancelDownload(id)) << "gone from the registry";

  // A 404 HTML answer fails the download and leaves no package file behind.
  server.setCannedResponse("/macOS/Kestrova.pkg", {404, "<html>not found</html>", "text/html"});
  Outcome missing;
  start(Endpoint::DownloadUpdate, missing);
  ASSERT_TRUE(runLoopUntil(env.loop(), [&] { return missing.result.has_value(); }));
  ASSERT_TRUE(missing.result->error);
  EXPECT_FALSE(fs::exists(applicationSupportURL() / "Kestrova.pkg"));
}

// With 10 as the first argument, 0.5 gives 10 and 0.3 gives 24. Zero progress gives no finite
// estimate.
TEST(DownloadEstimate, RemainingTime) {
  EXPECT_EQ(Networking::remainingTime(10, 0.5), 10);
  EXPECT_EQ(Networking::remainingTime(10, 0.3), 24);
  double unknown = Networking::remainingTime(10, 0);
  EXPECT_TRUE(std::isinf(unknown) || std::isnan(unknown));
}

// Five reports yield three posts. The first Reachable and the Reachable sent while the VPN status
// provider returns 3 post nothing. NotReachable and Unknown both post false.
TEST(ReachabilityBroadcast, SwallowsFirstReachableAndWhileConnected) {
  IsolatedEnvironment env;
  Networking networking(platform::net::Session::shared(), nullptr);
  int vpnStatus = 0;
  networking.setVpnStatusProvider([&] { return vpnStatus; });
  std::vector<bool> posted;
  auto observation = platform::NotificationCenter::defaultCenter().addObserver(
      kNetworkReachabilityChangedNotification, [&](const platform::Notification& n) {
        // Each post carries a JSON object whose reachable field is collected in order.
        posted.push_back(n.objectAs<platform::Json>()->at("reachable").get<bool>());
      });
  networking.handleReachabilityStatus(ReachabilityStatus::NotReachable);
  networking.handleReachabilityStatus(ReachabilityStatus::Reachable);
  networking.handleReachabilityStatus(ReachabilityStatus::Reachable);
  vpnStatus = 3;
  networking.handleReachabilityStatus(ReachabilityStatus::Reachable);
  networking.handleReachabilityStatus(ReachabilityStatus::Unknown);
  EXPECT_EQ(posted, (std::vector<bool>{false, true, false}));
}

}  // namespace
}  // namespace kestrova::test
