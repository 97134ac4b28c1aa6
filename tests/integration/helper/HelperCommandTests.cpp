// The commands of the helper against stand-in programs, with the helper's
// object in this process and callers over its real socket.
#include <algorithm>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include "HelperTestSupport.hpp"
#include "platform/foundation/Log.hpp"
#include "platform/ipc/FrameCodec.hpp"

using namespace kestrova::test;
using platform::Json;

namespace {

using Argv = std::vector<std::string>;

// Each test gets a fresh StandIns folder and an InProcessHelper serving it, with every peer
// admitted.
class HelperCommands : public ::testing::Test {
 protected:
  StandIns standIns;
  // Members initialize in declaration order, so standIns exists before helper reads
  // standIns.programs(). Destruction runs in reverse, so helper goes first.
  InProcessHelper helper{standIns.programs(), admitEveryone()};
};

}  // namespace

// The answer comes from CFBundleShortVersionString, which InProcessHelper sets to "1.0.0", and no
// program runs. The second log line names the info key that was read.
TEST_F(HelperCommands, GetVersionAnswersTheVersionText) {
  TestClient client(helper.socketPath());
  // send wraps the list with makeHelperRequestParams and waits up to 10 s for the reply.
  EXPECT_EQ(client.send({"getVersion"}), Json::array({"1.0.0"}));
  EXPECT_EQ(client.logs(), (Argv{"connectWithPaths - - - getVersion",
                                 "connectWithPaths - - - CFBundleShortVersionString "}));
  EXPECT_TRUE(standIns.calls().empty());
}

// Only the run whose first argument is -Fa exits 3. The reply [3] therefore shows that the loading
// run's status is the answer, while the earlier `pfctl -d` exits 0.
TEST_F(HelperCommands, EnableFirewallWritesTheAnchorThenSwitchesOffAndLoads) {
  standIns.setExit("-Fa", 3);
  TestClient client(helper.socketPath());
  const std::string rules = "table inet kestrova_killswitch {\n  # ünïcode kept as sent\n}\n";
  // The second element is the rules text; anything after it does not change the result.
  EXPECT_EQ(client.send({"enableFirewall", rules, "extra elements are ignored"}), Json::array({3}));

  // The anchor path is anchorPrefix followed by the bundle identifier, here ".../com.iks.rules." +
  // "test.helper".
  const std::string anchor = helper.helper().anchorPath();
  EXPECT_EQ(anchor.substr(anchor.size() - std::string("com.iks.rules.test.helper").size()),
            "com.iks.rules.test.helper");
  EXPECT_EQ(readText(anchor), rules);
  auto calls = standIns.callArgs();
  // Switching off (-d) runs first, then flush, load from the anchor and enable in a single run.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], (Argv{"pfctl", "-d"}));
  EXPECT_EQ(calls[1], (Argv{"pfctl", "-Fa", "-f", anchor, "-e"}));
  EXPECT_EQ(client.logs(), (Argv{"connectWithPaths - - - enableFirewall", "enableFirewall",
                                 "- - - writeFirewallRules - - - "}));

  // An empty rules text is written as an empty file and loaded all the same.
  EXPECT_EQ(client.send({"enableFirewall", ""}), Json::array({3}));
  EXPECT_EQ(readText(anchor), "");
  // The calls file is never cleared: two runs from the first send plus two from this one make 4.
  EXPECT_EQ(standIns.calls().size(), 4u);
}

TEST_F(HelperCommands, EnableFirewallRunsNothingWhenTheAnchorCannotBeWritten) {
  StandIns local;
  // The anchor's folder would have to live under a regular file.
  writeText(local.path("file"), "x");
  // "file" is a regular file, so no anchor can be created under ".../file/rules.".
  InProcessHelper broken(local.programs(), admitEveryone(), local.path("file").string() + "/rules.");
  TestClient client(broken.socketPath());
  // A failed write answers [-1] before either pfctl run.
  EXPECT_EQ(client.send({"enableFirewall", "rules"}), Json::array({-1}));
  EXPECT_TRUE(local.calls().empty());
}

TEST_F(HelperCommands, SingleRunsAnswerTheirExitStatus) {
  struct Case {
    std::string command;
    Argv expectedArgv;
    std::string exitFlag;
    int exitCode;
  };
  const Case cases[] = {
      {"disableFirewall", {"pfctl", "-d"}, "-d", 1},
      {"unloadAndInstallHelper", {"launchctl", "unload", "/etc/systemd/system/test.helper.socket"}, "unload", 5},
  };
  // A fresh StandIns and helper per case keep each calls file to that command's single run.
  // setExit is keyed by the first argument: "-d" for pfctl, "unload" for launchctl.
  for (const auto& c : cases) {
    StandIns local;
    local.setExit(c.exitFlag, c.exitCode);
    InProcessHelper h(local.programs(), admitEveryone());
    TestClient client(h.socketPath());
    EXPECT_EQ(client.send({c.command}), Json::array({c.exitCode})) << c.command;
    EXPECT_EQ(local.callArgs(), std::vector<Argv>{c.expectedArgv}) << c.command;
    // These commands log only the connectWithPaths line, unlike enableFirewall.
    EXPECT_EQ(client.logs(), Argv{"connectWithPaths - - - " + c.command});
  }
}

TEST_F(HelperCommands, IsAnyFirewallEnabledFiltersTheStatusReport) {
  TestClient client(helper.socketPath());
  // The answer follows grep's status: 0 when "Status: Enabled" is found in the -si output, 1 when
  // it is not.
  for (bool enabled : {true, false}) {
    standIns.setEnabled(enabled);
    int expected = enabled ? 0 : 1;
    EXPECT_EQ(client.send({"isAnyFirewallEnabled"}), Json::array({expected}));
    auto logs = client.logs();
    ASSERT_GE(logs.size(), 3u);
    EXPECT_EQ(logs.front(), "connectWithPaths - - - isAnyFirewallEnabled");
    EXPECT_EQ(logs[1], "anyFirewallEnabled");
    EXPECT_NE(logs[2].find("Status: "), std::string::npos);  // the -si output, passed on
    EXPECT_EQ(logs.back(), "Any enabled result: " + std::to_string(expected) + "\n");
  }
  // The two ends of each probe run side by side, so their order varies.
  auto calls = standIns.callArgs();
  // Two sends each run pfctl -si and grep, so counts are compared instead of positions.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), Argv{"pfctl", "-si"}), 2);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), Argv{"grep", "Status: Enabled"}), 2);
}

TEST_F(HelperCommands, IsVPNFirewallEnabledProbesStatusThenRules) {
  TestClient client(helper.socketPath());
  // The shell metacharacters would take effect if the pattern passed through a shell; a match on
  // it instead shows it stayed one argument.
  const std::string pattern = "10.0.0.1; rm -rf / $(reboot)";

  // Filter off: [1], and the rules probe does not run.
  standIns.setEnabled(false);
  EXPECT_EQ(client.send({"isVPNFirewallEnabled", pattern}), Json::array({1}));
  auto logs = client.logs();
  EXPECT_EQ(logs.back(), "Enabled result: 1\n");
  // A substring check, so no recorded call in this round includes -sr.
  for (const auto& call : standIns.calls()) EXPECT_EQ(call.find("-sr"), std::string::npos);

  // On, pattern absent: one text with both results and the rules.
  standIns.setEnabled(true);
  standIns.setRules("pass out quick to 10.0.0.2\n");
  EXPECT_EQ(client.send({"isVPNFirewallEnabled", pattern}), Json::array({1}));
  logs = client.logs();
  // When the pattern is missing, the last log joins the status result, the rules shown and grep's
  // result 1.
  EXPECT_EQ(logs.back(), "Enabled result: 0\npass out quick to 10.0.0.2\nAddress present result: 1");

  // On, pattern present: [0], nothing after the status output. The pattern
  // reaches grep as one element, never through a shell.
  standIns.setRules("pass out quick to " + pattern + "\n");
  EXPECT_EQ(client.send({"isVPNFirewallEnabled", pattern}), Json::array({0}));
  logs = client.logs();
  // Exactly three lines: the connect line, "firewallEnabled" and the -si output.
  ASSERT_EQ(logs.size(), 3u);
  EXPECT_EQ(logs[1], "firewallEnabled");
  EXPECT_NE(logs[2].find("Status: Enabled"), std::string::npos);
  auto calls = standIns.callArgs();
  // "--" ends grep's options, so a pattern starting with '-' would still be read as a pattern.
  EXPECT_NE(std::find(calls.begin(), calls.end(), Argv{"grep", "--", pattern}), calls.end());
}

TEST_F(HelperCommands, RulesProbeLargerThanAPipeCompletes) {
  standIns.setEnabled(true);
  std::string rules;
  while (rules.size() < 512 * 1024) rules += "pass out quick proto udp to 192.0.2.1 port 1194\n";
  rules += "needle\n";
  standIns.setRules(rules);
  TestClient client(helper.socketPath());
  EXPECT_EQ(client.send({"isVPNFirewallEnabled", "needle"}), Json::array({0}));
  // Several grep runs each leave an input file, so it is enough for any one to equal the full
  // rules text.
  auto inputs = standIns.grepInputs();
  bool sawWhole = false;
  for (const auto& input : inputs) sawWhole = sawWhole || input == rules;
  EXPECT_TRUE(sawWhole);
}

TEST_F(HelperCommands, RequestsThatGetNoReply) {
  TestClient client(helper.socketPath());
  // Records log output during this test so the message below can be checked.
  platform::LogCapture capture;
  // Unknown or wrongly cased commands, an empty list, missing required arguments, a non-string
  // element, null or missing arguments, and params that are not an object.
  const Json noReply[] = {
      platform::ipc::makeHelperRequestParams({"unknownCommand"}),
      platform::ipc::makeHelperRequestParams({"GETVERSION"}),
      platform::ipc::makeHelperRequestParams({}),
      platform::ipc::makeHelperRequestParams({"enableFirewall"}),
      platform::ipc::makeHelperRequestParams({"isVPNFirewallEnabled"}),
      Json{{"pathsData", ""}, {"arguments", Json::array({"getVersion", 7})}},
      Json{{"pathsData", ""}, {"arguments", nullptr}},
      Json{{"pathsData", ""}},  // no archive at all
      Json("not an object"),
  };
  for (const auto& params : noReply) {
    // An empty optional here means no reply arrived within 0.3 s.
    EXPECT_FALSE(client.sendParams(params, 0.3)) << params.dump();
  }
  // The connection still serves, and nothing ran for the requests above.
  EXPECT_EQ(client.send({"getVersion"}), Json::array({"1.0.0"}));
  EXPECT_TRUE(standIns.calls().empty());
  EXPECT_TRUE(capture.contains("Couldn't read file."));
}

// connectWithPaths is called directly with no caller connected. Every request then answers [-1],
// even ones that get no reply over a connection, and nothing runs.
TEST(HelperWithoutCallers, EveryRequestIsAnsweredMinusOne) {
  StandIns standIns;
  InProcessHelper helper(standIns.programs(), admitEveryone());
  for (const Argv& arguments : std::vector<Argv>{{"getVersion"},
                                                 {"enableFirewall", "rules"},
                                                 {"disableFirewall"},
                                                 {"isAnyFirewallEnabled"},
                                                 {"unknownCommand"},
                                                 {}}) {
    Inbox<Json> replies;
    helper.helper().connectWithPaths(platform::ipc::makeHelperRequestParams(arguments),
                                     [&](const Json& r) { replies.push(r); });
    EXPECT_EQ(replies.pop(), Json::array({-1}));
  }
  EXPECT_TRUE(standIns.calls().empty());
}

TEST_F(HelperCommands, LogLinesGoToTheNewestConnection) {
  TestClient older(helper.socketPath());
  // Waiting for each count makes sure the helper has registered older before newer connects, so
  // "newest" is well defined.
  ASSERT_TRUE(waitUntil([&] { return helper.helper().connectionCount() == 1; }));
  TestClient newer(helper.socketPath());
  ASSERT_TRUE(waitUntil([&] { return helper.helper().connectionCount() == 2; }));

  EXPECT_EQ(older.send({"getVersion"}), Json::array({"1.0.0"}));
  // The request comes from older, but its log line arrives at newer.
  EXPECT_EQ(newer.logInbox().pop(), "connectWithPaths - - - getVersion");
  EXPECT_TRUE(older.logs().empty());

  newer.close();
  ASSERT_TRUE(waitUntil([&] { return helper.helper().connectionCount() == 1; }));
  // One connection is still open, so the helper does not ask to quit.
  EXPECT_FALSE(helper.helper().shouldQuit());
  EXPECT_EQ(older.send({"getVersion"}), Json::array({"1.0.0"}));
  EXPECT_EQ(older.logs().front(), "connectWithPaths - - - getVersion");

  older.close();
  // Closing the last connection sets shouldQuit and leaves the count at 0.
  EXPECT_TRUE(waitUntil([&] { return helper.helper().shouldQuit(); }));
  EXPECT_EQ(helper.helper().connectionCount(), 0u);
}

TEST_F(HelperCommands, MalformedFramesNeverCrashNorGetAnswered) {
  using platform::ipc::encodeFrame;
  // A 4-byte big-endian length, high byte first: rawHeader(9) is the bytes 0, 0, 0, 9.
  auto rawHeader = [](std::uint32_t n) {
    return std::string{static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                       static_cast<char>(n)};
  };
  auto request = [](Json id, Json method, Json params) {
    return Json{{"kind", "request"}, {"id", id}, {"method", method}, {"params", params}};
  };
  const Json version = platform::ipc::makeHelperRequestParams({"getVersion"});
  struct Case {
    const char* name;
    std::string bytes;
  };
  // `{"kind":1` is exactly 9 bytes, so the first case is a complete frame whose body is not valid
  // JSON.
  const Case cases[] = {
      {"not JSON", rawHeader(9) + "{\"kind\":1"},
      {"empty frame", rawHeader(0)},
      {"id of the wrong type", encodeFrame(request("1", platform::ipc::kHelperConnectMethod, version))},
      {"method of the wrong type", encodeFrame(request(1, 42, version))},
      {"unknown method", encodeFrame(request(1, "removeAllRules", version))},
      {"a reply nobody asked for", encodeFrame(Json{{"kind", "reply"}, {"id", 99}, {"result", {0}}})},
      {"a one-way message", encodeFrame(Json{{"kind", "message"}, {"method", "logWithStdErr:"}, {"params", 1}})},
  };
  for (const auto& c : cases) {
    // The bad bytes, then a good request on the same socket: the only reply
    // is the good request's.
    auto raw = platform::ipc::connectToPath(helper.socketPath(), nullptr);
    ASSERT_TRUE(raw.valid());
    // Bad and good frames travel in one send, so the helper must keep reading the same stream
    // after rejecting the bad one.
    std::string bytes = c.bytes + encodeFrame(request(5, platform::ipc::kHelperConnectMethod, version));
    ASSERT_EQ(::send(raw.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    platform::ipc::FrameDecoder decoder;
    std::vector<Json> received;
    char buffer[4096];
    // Reads until a reply arrives and skips log messages. n <= 0 means the helper closed or
    // failed, which fails the case.
    while (received.empty()) {
      ssize_t n = ::recv(raw.get(), buffer, sizeof buffer, 0);
      ASSERT_GT(n, 0) << c.name;
      for (auto& frame : decoder.feed(std::string_view(buffer, n))) {
        if (frame.value->at("kind") == "reply") received.push_back(*frame.value);  // log lines aside
      }
    }
    // A reply to the bad frame would show up here as a second reply or a different id.
    ASSERT_EQ(received.size(), 1u) << c.name;
    EXPECT_EQ(received[0].at("id"), 5) << c.name;
    EXPECT_EQ(received[0].at("result"), Json::array({"1.0.0"})) << c.name;
  }

  // Truncated and oversized frames: the helper drops that caller only.
  for (const std::string& bytes : {rawHeader(100) + "[\"getVer", rawHeader(64u << 20) + "xxxx"}) {
    auto raw = platform::ipc::connectToPath(helper.socketPath(), nullptr);
    ASSERT_TRUE(raw.valid());
    ::send(raw.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    ::shutdown(raw.get(), SHUT_WR);
    char byte;
    EXPECT_EQ(::recv(raw.get(), &byte, 1, 0), 0);
  }
  // The helper still accepts and serves new callers after dropping those two.
  TestClient after(helper.socketPath());
  EXPECT_EQ(after.send({"getVersion"}), Json::array({"1.0.0"}));
}
