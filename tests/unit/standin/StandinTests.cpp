/*
 * Tests StandinServer, an HTTPS server that hands out enciphered tokens, guards an API behind a
 * bearer token, records analytics batches and can answer paths with canned responses. The fixture
 * starts a server, builds a Session that trusts the test CA file and seeds one account. send()
 * issues a request and pumps the manual run loop until the completion handler has stored its
 * result. Token replies are checked by decrypting the body's code field with the fixture's own
 * AES-256-GCM key and IV, not through the server's code. Separate tests cover stopping straight
 * after start, loading seed files, and running the built program until SIGTERM.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <openssl/evp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <regex>
#include <thread>

#include "platform/foundation/Base64.hpp"
#include "platform/net/Session.hpp"
#include "standin/StandinServer.hpp"
#include "tests/support/TestEnvironment.hpp"
#include "tests/unit/net/LoopWaiting.hpp"

using namespace kestrova::standin;
using kestrova::test::runLoopUntil;
using platform::Json;
using platform::net::DataResponse;
using platform::net::Request;
using platform::Url;

namespace {

class StandinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp skips the test body, so no test runs against a server that failed
    // to start.
    ASSERT_TRUE(server.start());
    platform::net::SessionConfiguration configuration;
    configuration.caFile = defaultCAFile();
    session = std::make_unique<platform::net::Session>(configuration);
    Account account;
    account.username = "alice";
    account.customerId = "cus-1";
    server.addAccount(account);
  }

  // The session delivers its completion through the loop, so the loop must be pumped here; if
  // runLoopUntil gives up, the EXPECT records the failure and a default-constructed DataResponse
  // is returned.
  DataResponse send(Request request) {
    std::optional<DataResponse> result;
    session->request(request, [&](DataResponse r) { result = std::move(r); }, nullptr,
                     platform::net::Validation::none());
    EXPECT_TRUE(runLoopUntil(scoped.loop(), [&] { return result.has_value(); }));
    return result.value_or(DataResponse{});
  }

  // The server's bound host and port come from hostWithPort(), so tests never hard-code a port.
  Url url(const std::string& path) { return Url::make("https", server.hostWithPort(), path); }

  // Decrypts the token record independently of the application's code.
  static Json decrypt(const std::string& code) {
    auto cipher = platform::base64Decode(code).value();
    // Reads two hex digits per byte; a trailing odd digit is dropped, because the loop needs both
    // text[i] and text[i + 1].
    auto hex = [](const char* text) {
      platform::Bytes out;
      for (std::size_t i = 0; text[i] && text[i + 1]; i += 2) out.push_back(std::stoi(std::string(text + i, 2), nullptr, 16));
      return out;
    };
    auto key = hex("7e2a91c4d05b38f6a1e7c92d4b60f815e3a7d29c06b4f18a5d3c72e90b61a4f7");
    auto iv = hex("9f4c1a7e20d6b83c5e91f04a7c2d6b18");
    std::vector<unsigned char> plain(cipher.size());
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int length = 0, total = 0;
    // The first init selects only the cipher, so the IV length can be set to 16 before the second
    // init loads the key and IV.
    EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr);
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, 16, nullptr);
    EVP_DecryptInit_ex(ctx, nullptr, nullptr, key.data(), iv.data());
    EVP_DecryptUpdate(ctx, plain.data(), &length, cipher.data(), static_cast<int>(cipher.size() - 16));
    total = length;
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, cipher.data() + cipher.size() - 16);
    // For GCM the final call adds no plaintext in practice, but its length is still added to total
    // when building the string.
    bool ok = EVP_DecryptFinal_ex(ctx, plain.data() + total, &length) > 0;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok) return nullptr;
    return Json::parse(std::string(plain.begin(), plain.begin() + total + length));
  }

  // Members are destroyed in reverse order, so the session goes first, then the server, and the
  // run loop outlives both.
  platform::ScopedManualRunLoop scoped;
  StandinServer server;
  std::unique_ptr<platform::net::Session> session;
};

// A refresh must replace the access token and return the new token pair and the customer id inside
// the enciphered record. An authorization code can then be exchanged once for the current access
// token.
TEST_F(StandinTest, RefreshAndCodeExchangeAnswerWithEncipheredTokens) {
  auto before = server.account("alice").value();
  auto refreshed = send(Request::postJson(url("/refresh/token"), {{"refresh_token", before.refreshToken}, {"realm", "KestrovaVPN"}}));
  ASSERT_EQ(refreshed.response->statusCode, 200);
  Json answer = Json::parse(refreshed.data);
  EXPECT_EQ(answer["header"]["response_code"], 200);
  Json record = decrypt(answer["body"]["code"]);
  auto after = server.account("alice").value();
  EXPECT_NE(after.accessToken, before.accessToken);
  EXPECT_EQ(record["oem-at"], after.accessToken);
  EXPECT_EQ(record["oem-rt"], after.refreshToken);
  EXPECT_EQ(record["customer_id"], "cus-1");

  // The first refresh replaced this refresh token, so presenting it again must fail.
  auto stale = send(Request::postJson(url("/refresh/token"), {{"refresh_token", before.refreshToken}}));
  EXPECT_EQ(stale.response->statusCode, 400);

  std::string code = server.issueAuthorizationCode("alice");
  auto exchanged = send(Request::postJson(url("/auth/token"), {{"authorization_code", code}}));
  EXPECT_EQ(decrypt(Json::parse(exchanged.data)["body"]["code"])["oem-at"], server.account("alice")->accessToken);
  auto reused = send(Request::postJson(url("/auth/token"), {{"authorization_code", code}}));
  EXPECT_EQ(reused.response->statusCode, 400) << "a code works once";
}

// Without a token the profile route answers 401 in both the HTTP status and the JSON envelope
// header. With the account's token it answers 200 with message OK.
TEST_F(StandinTest, ApiNeedsTheBearerTokenAndAnswersInTheEnvelope) {
  auto anonymous = send(Request::get(url("/KestrovaVPN/user/profile/v3")));
  EXPECT_EQ(anonymous.response->statusCode, 401);
  EXPECT_EQ(Json::parse(anonymous.data)["header"]["response_code"], 401);

  std::string token = server.account("alice")->accessToken;
  auto profile = send(Request::get(url("/KestrovaVPN/user/profile/v3"), {{"Authorization", "Bearer " + token}}));
  EXPECT_EQ(profile.response->statusCode, 200);
  EXPECT_EQ(Json::parse(profile.data)["header"]["message"], "OK");
  // An unknown path answers 404 even without a token, so the 401 above comes from a known route.
  EXPECT_EQ(send(Request::get(url("/nowhere"))).response->statusCode, 404);
}

// Only a JSON array is recorded as a batch. The object body draws 400 and is not kept, so exactly
// one batch remains and it equals what was sent.
TEST_F(StandinTest, AnalyticsSinkRecordsArraysOnly) {
  Json batch = Json::array({{{"event", "app_launched"}, {"properties", {{"token", "zantic"}}}}});
  EXPECT_EQ(send(Request::postJson(url(kAnalyticsTrackPath), batch)).response->statusCode, 200);
  EXPECT_EQ(send(Request::postJson(url(kAnalyticsTrackPath), Json{{"event", "x"}})).response->statusCode, 400);
  auto batches = server.analyticsBatches();
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_EQ(batches[0], batch);
}

// A canned answer must still take the request's body off the connection:
// left there, it is read as the next request, which then draws 400 unrecorded.
TEST_F(StandinTest, CannedAnswerToAPostLeavesTheKeptAliveConnectionUsable) {
  const std::string canned = "/KestrovaVPN/ticket/create";
  server.setCannedResponse(canned, CannedResponse{.status = 503, .body = R"({"busy":true})"});
  // httplib is used directly instead of Session so that both requests travel over one kept-alive
  // TLS connection.
  httplib::SSLClient client("127.0.0.1", server.port());
  client.set_ca_cert_path(defaultCAFile().c_str());
  client.enable_server_certificate_verification(true);
  client.set_keep_alive(true);

  auto first = client.Post(canned.c_str(), R"({"subject":"help"})", "application/json");
  ASSERT_TRUE(first) << httplib::to_string(first.error());
  EXPECT_EQ(first->status, 503);
  EXPECT_EQ(first->body, R"({"busy":true})");
  Json batch = Json::array({{{"event", "after_canned"}}});
  auto second = client.Post(kAnalyticsTrackPath, batch.dump(), "application/json");
  ASSERT_TRUE(second) << httplib::to_string(second.error());
  EXPECT_EQ(second->status, 200);

  // Exactly two entries means nothing extra was parsed from the canned request's body; the first
  // entry keeps that body intact.
  auto recorded = server.requests();
  ASSERT_EQ(recorded.size(), 2u);
  EXPECT_EQ(recorded[0].path, canned);
  EXPECT_EQ(recorded[0].body, R"({"subject":"help"})");
  EXPECT_EQ(recorded[1].path, kAnalyticsTrackPath);
  EXPECT_EQ(server.analyticsBatches(), std::vector<Json>{batch});
}

// Stopping right after start() must not lose the stop and leave the
// listening thread running (the join in stop() would then never return).
TEST(StandinLifecycle, StopRightAfterStartReturns) {
  // The state is held through a shared_ptr because the detached thread may outlive this test if
  // stopping hangs.
  struct Progress {
    std::mutex mutex;
    std::condition_variable changed;
    bool finished = false;
    bool started = true;
  };
  auto progress = std::make_shared<Progress>();
  // On its own thread, so a hang fails the test instead of stalling it.
  std::thread([progress] {
    bool started = true;
    // Each server is destroyed straight after start(), repeated up to 100 times to make a lost
    // stop likely to show. The loop ends early if a start fails, and that result is reported
    // through started.
    for (int i = 0; i < 100 && started; ++i) {
      StandinServer server;
      started = server.start();
    }
    std::lock_guard lock(progress->mutex);
    progress->started = started;
    progress->finished = true;
    progress->changed.notify_all();
  }).detach();
  std::unique_lock lock(progress->mutex);
  // Waits at most 10 seconds; the predicate guards against spurious wakeups and against a notify
  // that came before the wait.
  ASSERT_TRUE(progress->changed.wait_for(lock, std::chrono::seconds(10), [&] { return progress->finished; }))
      << "a server stopped right after start() never finished stopping";
  EXPECT_TRUE(progress->started);
}

TEST(StandinSeed, LoadsAccountsAndRejectsBadFiles) {
  kestrova::test::TemporaryDirectory folder;
  auto write = [&](const char* name, const std::string& text) {
    std::ofstream(folder.path() / name) << text;
    return folder.path() / name;
  };
  StandinServer server;
  std::string error;
  // The seed account has no tokens, so loading must issue them; client_id is read as a number.
  EXPECT_TRUE(server.loadSeed(write("good.json", R"({"accounts":[{"username":"u","client_id":7,"profile":{"email":"e"}}]})"), &error));
  EXPECT_EQ(server.account("u")->clientId, 7);
  EXPECT_FALSE(server.account("u")->accessToken.empty()) << "tokens are issued when the seed has none";
  // Cases: truncated JSON, a document without an accounts key, and an account without a username.
  // Each must fail and fill the error text.
  for (const char* bad : {"{", R"({"users":[]})", R"({"accounts":[{"client_id":1}]})"}) {
    EXPECT_FALSE(server.loadSeed(write("bad.json", bad), &error)) << bad;
    EXPECT_FALSE(error.empty());
  }
  EXPECT_FALSE(server.loadSeed(folder.path() / "missing.json", &error));
}

// Starts the built program with --port 0, so the system picks a free port. The port is read from
// the program's stdout, one request is made against it, and SIGTERM must then end the program with
// exit code 0.
TEST(StandinProgram, ServesUntilTerminated) {
  const char* program = KESTROVA_STANDIN_PROGRAM;
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  pid_t child = fork();
  if (child == 0) {
    // The child's stdout goes into the pipe. _exit(127) runs only if execl fails, and it skips
    // atexit handlers, so the child never runs the test framework's teardown.
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    execl(program, program, "--port", "0", static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent closes its copy of the write end, so read() returns 0 once the child's end is
  // closed instead of blocking for ever.
  close(pipeFds[1]);
  // If an ASSERT returns early, the destructor kills and reaps a child that is still alive (kill
  // with signal 0 only checks that it exists). Setting pid to 0 after the test reaps the child
  // itself turns this off.
  struct Reaper {
    pid_t pid;
    ~Reaper() {
      if (pid > 0 && kill(pid, 0) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
    }
  } reaper{child};
  // The first line names the port; wait for it with a deadline.
  std::string output;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::smatch match;
  std::regex listening(R"(listening on https://127\.0\.0\.1:(\d+))");
  // select waits at most 100 ms, so the deadline is checked even while the child writes nothing.
  // Output accumulates across reads because the line may arrive in pieces.
  while (std::chrono::steady_clock::now() < deadline && !std::regex_search(output, match, listening)) {
    char buffer[256];
    fd_set set;
    FD_ZERO(&set);
    FD_SET(pipeFds[0], &set);
    timeval wait{0, 100000};
    if (select(pipeFds[0] + 1, &set, nullptr, nullptr, &wait) > 0) {
      ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
      // End of file or a read error ends the wait; the assertion below then prints whatever was
      // read.
      if (n <= 0) break;
      output.append(buffer, n);
    }
  }
  ASSERT_TRUE(std::regex_search(output, match, listening)) << output;
  std::string host = "127.0.0.1:" + match[1].str();

  platform::ScopedManualRunLoop scoped;
  platform::net::SessionConfiguration configuration;
  configuration.caFile = defaultCAFile();
  platform::net::Session session(configuration);
  std::optional<DataResponse> result;
  session.request(Request::get(Url::make("https", host, "/KestrovaVPN/user/profile")),
                  [&](DataResponse r) { result = std::move(r); }, nullptr, platform::net::Validation::none());
  ASSERT_TRUE(runLoopUntil(scoped.loop(), [&] { return result.has_value(); }));
  // This path needs a token, so a 401 shows that the seeded service is up and routing requests.
  EXPECT_EQ(result->response->statusCode, 401) << "the seeded service answers, asking for a token";

  kill(child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
  reaper.pid = 0;
  // Passes only if the program catches SIGTERM and exits normally with status 0, rather than being
  // killed by the signal.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  close(pipeFds[0]);
}

}  // namespace
