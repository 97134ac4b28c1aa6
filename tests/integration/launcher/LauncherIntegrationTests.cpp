#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "platform/desktop/DistributedNotificationCenter.hpp"
#include "platform/desktop/SessionBus.hpp"
#include "platform/foundation/AtomicFile.hpp"
#include "platform/foundation/Bundle.hpp"
#include "tests/integration/launcher/PrivateSessionBus.hpp"
#include "tests/support/TestEnvironment.hpp"
#include "tests/support/Waiting.hpp"

// Handed to posix_spawn so the launcher inherits the variables SetUp sets, including the private
// bus address.
extern char** environ;

namespace fs = std::filesystem;
using platform::desktop::BusNameRequest;
using platform::desktop::DistributedNotificationCenter;
using platform::desktop::isBusNameOwned;
using platform::desktop::ownBusName;

namespace {

const char* kStop = "killKestrovaVPNLauncher";

// One private bus and one QCoreApplication for the whole test program; the
// bus must exist before Qt first connects to it.
class BusEnvironment : public ::testing::Environment {
 public:
  // ready keeps the start result instead of failing here; the application is created either way,
  // and each fixture skips when ready is false.
  void SetUp() override {
    ready = bus.start();
    // Static because QCoreApplication keeps references to argc and argv for its whole lifetime.
    static int argc = 1;
    static char name[] = "launcher_integration_tests";
    static char* argv[] = {name, nullptr};
    app = std::make_unique<QCoreApplication>(argc, argv);
  }
  // Destroys the application while the bus object still exists; the daemon is only signalled when
  // the environment itself is destroyed.
  void TearDown() override { app.reset(); }

  kestrova::test::PrivateSessionBus bus;
  std::unique_ptr<QCoreApplication> app;
  bool ready = false;
};

// gtest owns the environment; this pointer lets fixtures read ready and the bus error.
BusEnvironment* environment =
    static_cast<BusEnvironment*>(::testing::AddGlobalTestEnvironment(new BusEnvironment));

// Runs Qt's events until the condition holds or the deadline passes.
bool waitUntil(const std::function<bool()>& condition, double seconds = 10.0) {
  // Each failed poll processes Qt events for up to 5 ms, which is how queued D-Bus signals reach
  // the test's callbacks while it waits.
  return kestrova::test::waitUntil(condition, seconds,
                                   [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); });
}

// Gives an empty string when the key is missing or not a string; LauncherTest then fails its
// non-empty assertions.
std::string infoText(const char* key) {
  auto value = platform::Bundle::main().infoValue(key);
  return value && value->is_string() ? value->get<std::string>() : std::string();
}

// Undoes a name claimed by this process's session connection; the reply is not checked.
void releaseName(const std::string& name) {
  QDBusConnection::sessionBus().interface()->unregisterService(QString::fromStdString(name));
}

}  // namespace

class SessionBusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping keeps every test off whatever session bus the environment named before the private
    // daemon was meant to replace it.
    if (!environment->ready) GTEST_SKIP() << "no private session bus: " << environment->bus.error();
  }
};

TEST_F(SessionBusTest, ObserversGetOnlyTheNameAndObjectTheyAskedFor) {
  auto& center = DistributedNotificationCenter::defaultCenter();
  std::vector<std::string> exact, anyObject, other;
  // Three observers: this name with one exact object, the same name with any object, and a
  // different name with any object.
  auto exactObservation = center.addObserver(kStop, std::string("com.kestrova.vpn"),
                                             [&](auto&, auto& object) { exact.push_back(object); });
  auto anyObservation = center.addObserver(
      kStop, std::nullopt, [&](auto&, auto& object) { anyObject.push_back(object); });
  auto otherObservation = center.addObserver("other", std::nullopt,
                                             [&](auto&, auto& object) { other.push_back(object); });
  // Each handle keeps its observer registered; resetting one removes it.
  ASSERT_TRUE(exactObservation && anyObservation && otherObservation);

  // Reaches only the any-object observer, because the object does not match the exact one.
  ASSERT_TRUE(center.post(kStop, "com.example.stranger"));
  ASSERT_TRUE(center.post("other", "com.kestrova.vpn"));
  ASSERT_TRUE(center.post(kStop, "com.kestrova.vpn"));
  // Signals from one sender arrive in order: once the last is in, the
  // earlier ones have been delivered or filtered out.
  ASSERT_TRUE(waitUntil([&] { return !exact.empty(); }));
  // Worked count: the stranger post and the matching post give anyObject 2, the "other" post gives
  // other 1, and exact receives only the matching post.
  ASSERT_TRUE(waitUntil([&] { return anyObject.size() == 2 && other.size() == 1; }));
  EXPECT_EQ(exact, std::vector<std::string>{"com.kestrova.vpn"});
  EXPECT_EQ(anyObject, (std::vector<std::string>{"com.example.stranger", "com.kestrova.vpn"}));

  // A removed observer hears nothing more.
  exactObservation.reset();
  // With the exact observer gone, only anyObject grows, from 2 to 3.
  ASSERT_TRUE(center.post(kStop, "com.kestrova.vpn"));
  ASSERT_TRUE(waitUntil([&] { return anyObject.size() == 3; }));
  EXPECT_EQ(exact.size(), 1u);
}

TEST_F(SessionBusTest, BusNamesTellWhetherAProgramRuns) {
  const std::string name = "com.kestrova.test.names";
  EXPECT_FALSE(isBusNameOwned(name));
  EXPECT_EQ(ownBusName(name), BusNameRequest::Owned);
  // Asking again for a name this connection already holds still reports Owned rather than InUse.
  EXPECT_EQ(ownBusName(name), BusNameRequest::Owned);
  EXPECT_TRUE(isBusNameOwned(name));
  releaseName(name);
  EXPECT_FALSE(isBusNameOwned(name));

  {
    // A second named connection acts as another program holding the name.
    auto other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "other-program");
    ASSERT_TRUE(other.registerService(QString::fromStdString(name)));
    EXPECT_EQ(ownBusName(name), BusNameRequest::InUse);
    EXPECT_TRUE(isBusNameOwned(name));
  }
  // Dropping that connection frees its name, which the daemon reports later, hence the wait.
  QDBusConnection::disconnectFromBus("other-program");
  EXPECT_TRUE(waitUntil([&] { return !isBusNameOwned(name); }));

  // Spaces make the string an invalid bus name, so the request fails instead of reporting InUse.
  EXPECT_EQ(ownBusName("not a bus name"), BusNameRequest::Failed);
}

// Runs a copy of the launcher from a private bin/ folder, next to a copy of
// the stand-in application named like the real one.
class LauncherTest : public SessionBusTest {
 protected:
  void SetUp() override {
    SessionBusTest::SetUp();
    // An early return leaves appId_ empty, which tells TearDown there are no names to release.
    if (IsSkipped()) return;
    appId_ = infoText("Application Bundle identifier");
    launcherId_ = infoText("Launcher Bundle identifier");
    ASSERT_FALSE(appId_.empty());
    ASSERT_FALSE(launcherId_.empty());
    bin_ = dir_.path() / "bin";
    fs::create_directories(bin_);
    fs::copy_file(KESTROVA_LAUNCHER_PROGRAM, bin_ / "KestrovaVPNLauncher");
    fs::copy_file(KESTROVA_FAKE_APPLICATION, bin_ / infoText("Application Name"));
    record_ = dir_.path() / "record";
    log_ = dir_.path() / "launcher.log";
    // The copies must read the same Info.json as this test.
    ::setenv("KESTROVA_BUNDLE_DIR", platform::Bundle::main().directory().c_str(), 1);
    ::setenv("KESTROVA_FAKE_APP_RECORD", record_.c_str(), 1);
    ::unsetenv("KESTROVA_FAKE_APP_POST_STOP");
  }

  void TearDown() override {
    if (launcher_ > 0) {
      ::kill(launcher_, SIGKILL);
      ::waitpid(launcher_, nullptr, 0);
    }
    // std::stol reads the leading pid and stops at the space before the ownership word.
    if (auto text = platform::readFile(record_); text && !text->empty())
      ::kill(static_cast<pid_t>(std::stol(*text)), SIGTERM);
    if (appId_.empty()) return;
    // Covers names the test itself claimed, as the already-running tests do.
    releaseName(appId_);
    releaseName(launcherId_);
    // The next test starts from a bus where neither program runs.
    EXPECT_TRUE(waitUntil([&] { return !isBusNameOwned(appId_) && !isBusNameOwned(launcherId_); }));
  }

  // Stdout is opened on the log, truncated on each start, and stderr is duplicated onto it, so
  // both streams land in one file.
  void startLauncher() {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    auto program = (bin_ / "KestrovaVPNLauncher").string();
    char* argv[] = {program.data(), nullptr};
    // On success launcher_ holds the child's pid.
    ASSERT_EQ(::posix_spawn(&launcher_, program.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
  }

  // The launcher's exit status once it has ended within the deadline.
  std::optional<int> waitForLauncherExit(double seconds = 10.0) {
    int status = 0;
    // waitpid with WNOHANG returns launcher_ once the child has exited and 0 while it still runs.
    bool ended =
        waitUntil([&] { return ::waitpid(launcher_, &status, WNOHANG) == launcher_; }, seconds);
    if (!ended) return std::nullopt;
    // Already reaped, so TearDown must not kill or wait for this pid again.
    launcher_ = -1;
    // A death by signal is reported shell-style, for example SIGTERM (15) gives 143, so it can
    // never equal the expected 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // WNOHANG returns 0 only while the child is still running.
  bool launcherAlive() { return ::waitpid(launcher_, nullptr, WNOHANG) == 0; }

  // An unreadable log reads as empty, so searches in it simply miss.
  std::string launcherLog() { return platform::readFile(log_).value_or(""); }

  kestrova::test::TemporaryDirectory dir_;
  fs::path bin_, record_, log_;
  std::string appId_, launcherId_;
  // -1 means there is no launcher to kill or wait for.
  pid_t launcher_ = -1;
};

TEST_F(LauncherTest, StartsTheApplicationAndQuitsOnlyOnItsStopNotification) {
  startLauncher();
  ASSERT_TRUE(waitUntil([&] { return fs::exists(record_) && isBusNameOwned(appId_); }))
      << launcherLog();
  // "owned" is a substring of "not-owned", so the check looks for the longer word.
  EXPECT_EQ(platform::readFile(record_)->find("not-owned"), std::string::npos);
  EXPECT_TRUE(isBusNameOwned(launcherId_));
  EXPECT_TRUE(launcherAlive());
  EXPECT_NE(launcherLog().find("Launching " + (bin_ / "KestrovaVPN").string()), std::string::npos);

  auto& center = DistributedNotificationCenter::defaultCenter();
  // These first three posts must not stop the launcher: a wrong object, an empty object, and a
  // different name; only the fourth matches.
  ASSERT_TRUE(center.post(kStop, "com.example.stranger"));
  ASSERT_TRUE(center.post(kStop, ""));
  ASSERT_TRUE(center.post("someOtherNotification", appId_));
  ASSERT_TRUE(center.post(kStop, appId_));
  EXPECT_EQ(waitForLauncherExit(), 0) << launcherLog();
  // Our signals reach the launcher in order and it quits on the first stop
  // notification it hears, so hearing a wrong one would show in its log.
  auto log = launcherLog();
  EXPECT_NE(log.find("Stop notification received from " + appId_ + ";"), std::string::npos) << log;
  EXPECT_EQ(log.find("stranger"), std::string::npos) << log;
  // This text would appear only if the empty-object post had been taken as the stop.
  EXPECT_EQ(log.find("received from ;"), std::string::npos) << log;
}

TEST_F(LauncherTest, ApplicationPostingAtItsStartStopsTheLauncher) {
  ::setenv("KESTROVA_FAKE_APP_POST_STOP", "1", 1);
  startLauncher();
  EXPECT_EQ(waitForLauncherExit(), 0) << launcherLog();
  EXPECT_TRUE(waitUntil([&] { return fs::exists(record_); }));
}

TEST_F(LauncherTest, DoesNotStartAnApplicationThatRuns) {
  // The test holds the application's name, so the launcher must treat the application as running
  // and exit without starting it.
  ASSERT_EQ(ownBusName(appId_), BusNameRequest::Owned);
  startLauncher();
  EXPECT_EQ(waitForLauncherExit(), 0) << launcherLog();
  auto log = launcherLog();
  EXPECT_NE(log.find(appId_ + " is already running"), std::string::npos) << log;
  EXPECT_EQ(log.find("Launching"), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(record_));
}

TEST_F(LauncherTest, SecondLauncherQuitsAtOnce) {
  // Holding the launcher's own name makes the spawned launcher the second one.
  ASSERT_EQ(ownBusName(launcherId_), BusNameRequest::Owned);
  startLauncher();
  EXPECT_EQ(waitForLauncherExit(), 0) << launcherLog();
  EXPECT_NE(launcherLog().find("Another launcher is running"), std::string::npos);
  EXPECT_EQ(launcherLog().find("Launching"), std::string::npos);
  EXPECT_FALSE(fs::exists(record_));
}

// The real application, started by the launcher, claims its name and tells
// the launcher to quit.
TEST_F(LauncherTest, RealApplicationStopsTheLauncherThatStartedIt) {
  fs::remove(bin_ / "KestrovaVPN");
  fs::copy_file(KESTROVA_MAIN_APPLICATION, bin_ / "KestrovaVPN");
  // The application keeps its settings and secrets in this test's folder.
  struct ScopedEnv {
    std::string name;
    std::optional<std::string> old;
    // Keeps the previous value so the destructor can restore it, or unset the variable when it had
    // none; the three objects are undone in reverse order at the end of the test. Offscreen lets
    // the Qt application run without a display.
    ScopedEnv(std::string n, const fs::path& value) : name(std::move(n)) {
      if (const char* v = std::getenv(name.c_str())) old = v;
      ::setenv(name.c_str(), value.c_str(), 1);
    }
    ~ScopedEnv() { old ? ::setenv(name.c_str(), old->c_str(), 1) : ::unsetenv(name.c_str()); }
  } config("XDG_CONFIG_HOME", dir_.path() / "config"), data("XDG_DATA_HOME", dir_.path() / "data"),
      platformName("QT_QPA_PLATFORM", "offscreen");

  startLauncher();
  EXPECT_EQ(waitForLauncherExit(), 0) << launcherLog();
  EXPECT_NE(launcherLog().find("Stop notification received from " + appId_ + ";"), std::string::npos)
      << launcherLog();
  ASSERT_TRUE(waitUntil([&] { return isBusNameOwned(appId_); }));
  // No record file exists for the real application, so its pid comes from the bus daemon, which
  // knows the name's owner.
  auto pid = QDBusConnection::sessionBus().interface()->servicePid(QString::fromStdString(appId_)).value();
  ASSERT_GT(pid, 0u);
  ::kill(static_cast<pid_t>(pid), SIGTERM);
  // Its name disappears once the real application has exited on SIGTERM.
  EXPECT_TRUE(waitUntil([&] { return !isBusNameOwned(appId_); }));
}
