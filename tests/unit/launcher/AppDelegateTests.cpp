/*
 * Checks the launcher's start-up against fake services that record each call as text, so a test
 * can compare the exact order of running checks, observing, launching and terminating.
 * mainApplicationPath is tested alone for resolving the main application beside the launcher. Each
 * delegate test builds a bundle from an info dictionary, runs applicationDidFinishLaunching once
 * and compares the recorded calls; the handler captured by observe lets a test post the stop
 * notification by hand.
 */
#include <gtest/gtest.h>

#include "launcher/AppDelegate.hpp"

namespace fs = std::filesystem;
using namespace kestrova::launcher;

namespace {

const std::string kAppId = "com.kestrova.vpn";
const fs::path kLauncher = "/opt/kestrova/bin/KestrovaVPNLauncher";

// Records every call in order, so a test sees what happened and when.
class FakeServices : public LauncherServices {
 public:
  // Switches that steer the fake: whether the app already runs, whether observing works, and what
  // a launch returns.
  bool running = false;
  bool busAvailable = true;
  bool launchSucceeds = true;
  std::vector<std::string> calls;
  std::function<void(const std::string&)> stopHandler;

  bool isApplicationRunning(const std::string& id) override {
    calls.push_back("running? " + id);
    return running;
  }
  platform::Observation observe(const std::string& name, const std::string& object,
                                std::function<void(const std::string&)> handler) override {
    calls.push_back("observe " + name + " " + object);
    // An empty Observation signals that the bus is unavailable, and the handler is not kept.
    if (!busAvailable) return {};
    stopHandler = std::move(handler);
    return platform::Observation([this] { calls.push_back("unobserve"); });
  }
  bool launchApplication(const fs::path& executable) override {
    calls.push_back("launch " + executable.string());
    return launchSucceeds;
  }
  void terminate() override { calls.push_back("terminate"); }
};

// Pairs a path where nothing exists with the info dictionary each case supplies.
platform::Bundle bundleWith(platform::Json info) { return platform::Bundle("/nonexistent", info); }

platform::Json goodInfo() {
  return {{"Application Bundle identifier", kAppId}, {"Application Name", "KestrovaVPN"}};
}

}  // namespace

TEST(LauncherPath, MainApplicationIsBesideTheLauncher) {
  EXPECT_EQ(mainApplicationPath(kLauncher, "KestrovaVPN"),
            fs::path("/opt/kestrova/bin/KestrovaVPN"));
  // A launcher path with no folder part gives no result.
  EXPECT_EQ(mainApplicationPath("KestrovaVPNLauncher", "KestrovaVPN"), std::nullopt);
  // Empty, dot, parent or multi-part names do not name a file directly beside the launcher and are
  // refused.
  for (std::string bad : {"", ".", "..", "../../usr/bin/evil", "sub/KestrovaVPN"})
    EXPECT_EQ(mainApplicationPath(kLauncher, bad), std::nullopt) << bad;
}

TEST(LauncherStart, LaunchesAfterObservingAndQuitsOnlyOnTheStopNotification) {
  FakeServices services;
  auto bundle = bundleWith(goodInfo());
  AppDelegate delegate(bundle, kLauncher, services);
  delegate.applicationDidFinishLaunching();

  // The observer is in place before the main application can post.
  EXPECT_EQ(services.calls, (std::vector<std::string>{
                                "running? com.kestrova.vpn",
                                "observe killKestrovaVPNLauncher com.kestrova.vpn",
                                "launch /opt/kestrova/bin/KestrovaVPN",
                            }));
  // Calling the captured handler acts as the main application's stop notification; only then does
  // the delegate terminate.
  ASSERT_TRUE(services.stopHandler);
  services.stopHandler(kAppId);
  EXPECT_EQ(services.calls.back(), "terminate");
}

TEST(LauncherStart, AlreadyRunningQuitsWithoutObservingOrLaunching) {
  FakeServices services;
  services.running = true;
  auto bundle = bundleWith(goodInfo());
  AppDelegate delegate(bundle, kLauncher, services);
  delegate.applicationDidFinishLaunching();
  // Only the running check comes before termination.
  EXPECT_EQ(services.calls, (std::vector<std::string>{"running? com.kestrova.vpn", "terminate"}));
}

TEST(LauncherStart, BadInfoQuitsWithoutLaunching) {
  struct Case {
    const char* what;
    platform::Json info;
    std::vector<std::string> calls;
  } cases[] = {
      {"no identifier", {{"Application Name", "KestrovaVPN"}}, {"terminate"}},
      {"identifier not text", {{"Application Bundle identifier", 7}}, {"terminate"}},
      {"empty identifier", {{"Application Bundle identifier", ""}}, {"terminate"}},
      {"no name",
       {{"Application Bundle identifier", kAppId}},
       {"running? com.kestrova.vpn", "observe killKestrovaVPNLauncher com.kestrova.vpn",
        "terminate"}},
      {"name not text",
       {{"Application Bundle identifier", kAppId}, {"Application Name", true}},
       {"running? com.kestrova.vpn", "observe killKestrovaVPNLauncher com.kestrova.vpn",
        "terminate"}},
      {"name leaves the folder",
       {{"Application Bundle identifier", kAppId}, {"Application Name", "../../bin/sh"}},
       {"running? com.kestrova.vpn", "observe killKestrovaVPNLauncher com.kestrova.vpn",
        "terminate"}},
  };
  // A missing, non-text or empty identifier ends at terminate before any other call; a bad
  // application name is found only after the running check and the observer, and still ends
  // without a launch.
  for (auto& c : cases) {
    FakeServices services;
    auto bundle = bundleWith(c.info);
    AppDelegate delegate(bundle, kLauncher, services);
    delegate.applicationDidFinishLaunching();
    EXPECT_EQ(services.calls, c.calls) << c.what;
  }
}

TEST(LauncherStart, FailedLaunchKeepsWaitingButNoBusMeansNothingToWaitFor) {
  {
    FakeServices services;
    services.launchSucceeds = false;
    auto bundle = bundleWith(goodInfo());
    AppDelegate delegate(bundle, kLauncher, services);
    delegate.applicationDidFinishLaunching();
    // A failed launch leaves the delegate waiting, so launch is the last recorded call.
    EXPECT_EQ(services.calls.back(), "launch /opt/kestrova/bin/KestrovaVPN");
  }
  {
    FakeServices services;
    services.busAvailable = false;
    auto bundle = bundleWith(goodInfo());
    AppDelegate delegate(bundle, kLauncher, services);
    delegate.applicationDidFinishLaunching();
    ASSERT_GE(services.calls.size(), 2u);
    // Without a bus the launch still happens, but the stop notification can never arrive, so the
    // delegate terminates right after.
    EXPECT_EQ(services.calls[services.calls.size() - 2], "launch /opt/kestrova/bin/KestrovaVPN");
    EXPECT_EQ(services.calls.back(), "terminate");
  }
}
