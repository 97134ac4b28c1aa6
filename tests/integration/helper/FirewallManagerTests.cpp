// The firewall manager against the helper object in this process (with
// stand-in programs), and the rules it builds.
#include <gtest/gtest.h>

#include "HelperTestSupport.hpp"
#include "helper/tools/RulesetCheck.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/ManualRunLoop.hpp"
#include "sdk/vela/FirewallManager.hpp"
#include "sdk/vela/FirewallRules.hpp"

using namespace kestrova::test;
using vela::FirewallManager;
using vela::makeKillSwitchRuleset;

namespace {

class FirewallManagerTest : public ::testing::Test {
 protected:
  FirewallManager::Configuration configuration(const std::string& socket) {
    FirewallManager::Configuration c;
    c.socketPath = socket;
    c.requestTimeoutSeconds = 5.0;
    c.pkexec = standIns.path("pkexec").string();
    c.installScript = "/opt/kestrova/libexec/install-helper";
    return c;
  }
  // The answer, once the worker has posted it to the main loop.
  std::optional<bool> answer(const std::function<void(FirewallManager::Completion)>& call) {
    std::optional<bool> result;
    call([&](bool value) { result = value; });
    // Completions are posted to the main loop, so each poll runs that loop until idle and then
    // checks whether the callback fired. waitUntil's result is not used; if no answer comes, the
    // empty optional fails the caller's comparison.
    waitUntil([&] {
      main.runUntilIdle();
      return result.has_value();
    });
    return result;
  }

  platform::ScopedManualRunLoop main;
  StandIns standIns;
  // Declared after standIns so that its programs() exist when the helper is built.
  InProcessHelper helper{standIns.programs(), admitEveryone()};
};

}  // namespace

TEST(FirewallManagerConfiguration, ReachesTheHelperNamedAfterTheApplication) {
  // The helper's identifier, and so its socket, is the application's
  // identifier followed by ".helpertool".
  auto app = platform::Bundle::main().infoValue("CFBundleIdentifier");
  // The identifier must be present in the bundle's info and be a string before the socket path can
  // be derived from it.
  ASSERT_TRUE(app && app->is_string());
  EXPECT_EQ(FirewallManager::defaultConfiguration().socketPath,
            platform::ipc::helperSocketPathFor(app->get<std::string>() + ".helpertool"));
}

TEST_F(FirewallManagerTest, ReadyOnlyWithTheExpectedVersion) {
  FirewallManager manager(configuration(helper.socketPath()));
  EXPECT_TRUE(manager.isHelperInstalled());
  // With no expectedVersion set the helper counts as ready. Asking for "2.0.0" makes the same
  // running helper answer not ready.
  EXPECT_EQ(answer([&](auto done) { manager.isHelperReady(done); }), true);

  auto newer = configuration(helper.socketPath());
  newer.expectedVersion = "2.0.0";
  FirewallManager expectsNewer(newer);
  EXPECT_EQ(answer([&](auto done) { expectsNewer.isHelperReady(done); }), false);

  // A socket path with nothing listening: the helper counts as not installed, and readiness
  // answers false instead of hanging.
  FirewallManager missing(configuration(helper.socketPath() + ".absent"));
  EXPECT_FALSE(missing.isHelperInstalled());
  EXPECT_EQ(answer([&](auto done) { missing.isHelperReady(done); }), false);
}

TEST_F(FirewallManagerTest, EnableDisableAndStatusDriveTheHelper) {
  FirewallManager manager(configuration(helper.socketPath()));
  EXPECT_EQ(answer([&](auto done) { manager.enableFirewall("192.0.2.7", "UDP", done); }), true);
  // The anchor file the helper wrote must equal what makeKillSwitchRuleset builds in this process,
  // so the manager and the helper agree on the rules.
  std::string anchor = readText(helper.helper().anchorPath());
  EXPECT_EQ(anchor, makeKillSwitchRuleset("192.0.2.7", "UDP"));
  EXPECT_NE(anchor.find("ip daddr 192.0.2.7 udp dport { 443, 1194 } accept"), std::string::npos);
  auto calls = standIns.callArgs();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1][1], "-Fa");

  // Once the "-Fa" call exits 1, the same enable request completes with false.
  standIns.setExit("-Fa", 1);
  EXPECT_EQ(answer([&](auto done) { manager.enableFirewall("192.0.2.7", "UDP", done); }), false);

  EXPECT_EQ(answer([&](auto done) { manager.disableFirewall(done); }), true);
  standIns.setEnabled(true);
  EXPECT_EQ(answer([&](auto done) { manager.isAnyFirewallEnabled(done); }), true);
  standIns.setEnabled(false);
  EXPECT_EQ(answer([&](auto done) { manager.isAnyFirewallEnabled(done); }), false);
}

TEST_F(FirewallManagerTest, AHelperThatNeverAnswersTimesOut) {
  TemporaryDirectory dir;
  std::string socket = (dir.path() / "mute.socket").string();
  // Connections wait in the backlog; nobody ever reads them.
  auto listening = platform::ipc::listenOnPath(socket, 0600, nullptr);
  ASSERT_TRUE(listening.valid());
  auto c = configuration(socket);
  c.requestTimeoutSeconds = 0.2;
  FirewallManager manager(c);
  EXPECT_EQ(answer([&](auto done) { manager.isAnyFirewallEnabled(done); }), false);
  EXPECT_EQ(answer([&](auto done) { manager.disableFirewall(done); }), false);
}

TEST_F(FirewallManagerTest, InstallRunsTheScriptThroughPkexecOnlyWhenNeeded) {
  writeText(standIns.path("pkexec"),
            "#!/bin/bash\nprintf '%s\\n' \"$@\" >> \"$(dirname \"$0\")/pkexec.calls\"\nexit 1\n", true);
  FirewallManager ready(configuration(helper.socketPath()));
  // With the helper reachable, both the blocking and the callback form report success without
  // running pkexec, as the empty calls file shows.
  EXPECT_TRUE(ready.installHelper());
  EXPECT_EQ(answer([&](auto done) { ready.installHelper(done); }), true);
  EXPECT_EQ(readText(standIns.path("pkexec.calls")), "");

  FirewallManager absent(configuration(helper.socketPath() + ".absent"));
  // With no helper, the install script is run through pkexec exactly once. pkexec exits 1, so the
  // install reports failure.
  EXPECT_FALSE(absent.installHelper());
  EXPECT_EQ(readText(standIns.path("pkexec.calls")), "/opt/kestrova/libexec/install-helper\n");
}

TEST(KillSwitchRules, LetOnlyTheServerOnItsProtocolPortsThrough) {
  struct Case {
    std::string ip, protocol;
    std::vector<std::string> present, absent;
  };
  // Each case lists substrings that must appear and must not appear. Every ruleset, whatever the
  // input, must still drop by default, admit loopback and tun interfaces, and pass the ruleset
  // check.
  const Case cases[] = {
      {"198.51.100.4", "TCP", {"ip daddr 198.51.100.4 tcp dport { 443, 1194 } accept"}, {"udp dport"}},
      {"198.51.100.4", "WireGuard", {"ip daddr 198.51.100.4 udp dport { 51820 } accept"}, {"esp"}},
      {"198.51.100.4", "IKEV", {"udp dport { 500, 4500 }", "meta l4proto esp", "rt ipsec exists"}, {}},
      {"198.51.100.4", "IPSEC", {"meta secpath exists"}, {}},
      {"2001:db8::7", "UDP", {"ip6 daddr 2001:db8::7 udp dport { 443, 1194 } accept"}, {"ip daddr"}},
      // No address, a host name, an injection attempt or an unknown protocol:
      // nothing but loopback and the tunnel gets through.
      {"", "UDP", {}, {"daddr", "saddr"}},
      {"vpn.example.com", "UDP", {}, {"daddr"}},
      {"1.2.3.4 } flush ruleset", "UDP", {}, {"daddr", "flush"}},
      {"198.51.100.4", "SSTP", {}, {"daddr"}},
  };
  for (const auto& c : cases) {
    std::string rules = makeKillSwitchRuleset(c.ip, c.protocol);
    for (const auto& text : c.present) EXPECT_NE(rules.find(text), std::string::npos) << c.ip << c.protocol << text;
    for (const auto& text : c.absent) EXPECT_EQ(rules.find(text), std::string::npos) << c.ip << c.protocol << text;
    EXPECT_NE(rules.find("policy drop;"), std::string::npos);
    EXPECT_NE(rules.find("oif \"lo\" accept"), std::string::npos);
    EXPECT_NE(rules.find("oifname \"tun*\" accept"), std::string::npos);
    // The packet-filter tool accepts what the manager builds.
    EXPECT_FALSE(kestrova::helper::checkAnchorRuleset(rules, platform::ipc::kKillSwitchTable)) << rules;
  }
}

TEST(KillSwitchRules, TheToolRefusesRulesReachingBeyondItsTable) {
  const std::string table = "kestrova_killswitch";
  // Each text is paired with whether checkAnchorRuleset accepts it, which it shows by returning no
  // value. A brace inside a quoted comment does not close the table. Flushing, other tables or
  // families, includes, defines, variables, and unbalanced braces or quotes are all refused.
  const std::pair<std::string, bool> cases[] = {
      {"", true},
      {"# only a comment\n", true},
      {"table inet kestrova_killswitch { chain c { comment \"} table ip nat {\" } }", true},
      {"flush ruleset", false},
      {"table inet kestrova_killswitch { }\ndelete table ip filter", false},
      {"table ip kestrova_killswitch { }", false},
      {"table inet other { }", false},
      {"include \"/etc/shadow\"", false},
      {"table inet kestrova_killswitch { include \"/etc/nftables.conf\" }", false},
      {"define x = 1\ntable inet kestrova_killswitch { }", false},
      {"table inet kestrova_killswitch { chain c { ip daddr $x accept } }", false},
      {"table inet kestrova_killswitch { chain c {", false},
      {"table inet kestrova_killswitch { } }", false},
      {"table inet kestrova_killswitch { comment \"open", false},
  };
  for (const auto& [text, accepted] : cases) {
    EXPECT_EQ(!kestrova::helper::checkAnchorRuleset(text, table).has_value(), accepted) << text;
  }
}
