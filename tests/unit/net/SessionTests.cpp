/*
 * Runs the HTTP session against a local HTTPS test server that serves canned replies and records
 * the requests it receives. The fixture starts the server and builds a session that trusts the
 * test certificate authority; its send helper starts a request and spins the manual run loop until
 * the completion arrives, checking that it runs on the test thread exactly once. The tests cover
 * query and header encoding, JSON bodies, status validation, interceptor retries, transport error
 * mapping, and downloads to a chosen file through temporary part files.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <curl/curl.h>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/net/Session.hpp"
#include "standin/StandinServer.hpp"
#include "tests/support/TestEnvironment.hpp"
#include "tests/unit/net/LoopWaiting.hpp"

using namespace platform::net;
using platform::QueryItems;
using platform::Url;
using kestrova::standin::CannedResponse;
using kestrova::standin::StandinServer;
using kestrova::test::runLoopUntil;
namespace fs = std::filesystem;

namespace {

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.start());
    SessionConfiguration configuration;
    configuration.caFile = kestrova::standin::defaultCAFile();
    configuration.timeout = 5;
    session = std::make_unique<Session>(configuration);
  }

  Url url(const std::string& path, std::optional<QueryItems> query = std::nullopt) {
    return Url::make("https", server.hostWithPort(), path, std::move(query));
  }

  DataResponse send(Request request, std::shared_ptr<Interceptor> interceptor = nullptr,
                    Validation validation = {}) {
    std::optional<DataResponse> result;
    int calls = 0;
    session->request(std::move(request), [&](DataResponse r) {
      ++calls;
      EXPECT_EQ(std::this_thread::get_id(), testThread);
      result = std::move(r);
    }, std::move(interceptor), validation);
    // Completion is posted to the loop from the HTTP worker, so the loop must run until the result
    // appears; the extra idle run gives a second completion the chance to show up before calls is
    // checked.
    EXPECT_TRUE(runLoopUntil(scoped.loop(), [&] { return result.has_value(); }));
    scoped.runUntilIdle();
    EXPECT_EQ(calls, 1);
    // An empty response comes back when nothing arrived, so failed expectations above do not also
    // throw here.
    return result.value_or(DataResponse{});
  }

  platform::ScopedManualRunLoop scoped;
  StandinServer server;
  std::unique_ptr<Session> session;
  std::thread::id testThread = std::this_thread::get_id();
};

TEST_F(SessionTest, GetCarriesQueryAndHeadersAndCompletesOnTheLoop) {
  server.setCannedResponse("/echo", {200, R"({"ok":true})"});
  // The query value holds a space and an ampersand; the recorded request must decode it back
  // unchanged.
  auto response = send(Request::get(url("/echo", QueryItems{{"device_type", "mac"}, {"q", "a b&c"}}),
                                    {{"X-Probe", "1"}}));
  ASSERT_TRUE(response.succeeded()) << response.error->description;
  EXPECT_EQ(response.response->statusCode, 200);
  EXPECT_EQ(platform::Json::parse(response.data)["ok"], true);
  ASSERT_TRUE(response.metrics);
  EXPECT_GT(response.metrics->duration, 0);

  auto recorded = server.requestsTo("/echo");
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].method, "GET");
  EXPECT_EQ(recorded[0].queryValue("q"), "a b&c");
  EXPECT_EQ(recorded[0].queryValue("device_type"), "mac");
  // The header is looked up in lower case, so this lookup must ignore case.
  EXPECT_EQ(recorded[0].header("x-probe"), "1");
}

TEST_F(SessionTest, PostSendsJsonBody) {
  server.setCannedResponse("/post", {200, "{}"});
  auto response = send(Request::postJson(url("/post"), {{"username", "alice"}, {"n", 3}}));
  ASSERT_TRUE(response.succeeded());
  auto recorded = server.requestsTo("/post").at(0);
  EXPECT_EQ(recorded.method, "POST");
  EXPECT_EQ(recorded.header("Content-Type"), "application/json");
  EXPECT_EQ(platform::Json::parse(recorded.body), (platform::Json{{"username", "alice"}, {"n", 3}}));
}

TEST_F(SessionTest, ValidationRejectsStatusOutsideTheRangeButKeepsTheAnswer) {
  server.setCannedResponse("/missing", {404, R"({"e":1})"});
  auto rejected = send(Request::get(url("/missing")));
  // Default validation flags 404 as an error yet still returns the response and body;
  // Validation::none() accepts it.
  ASSERT_TRUE(rejected.error);
  EXPECT_EQ(rejected.error->code, ErrorCode::UnacceptableStatusCode);
  ASSERT_TRUE(rejected.response);
  EXPECT_EQ(rejected.response->statusCode, 404);
  EXPECT_FALSE(rejected.data.empty());

  auto accepted = send(Request::get(url("/missing")), nullptr, Validation::none());
  EXPECT_TRUE(accepted.succeeded());
}

struct RecordingInterceptor : Interceptor {
  int adapted = 0;
  int retries = 0;
  RetryDecision decision = RetryDecision::DoNotRetry;
  std::optional<long> failedStatus;
  // Numbers each attempt, so the header the server records tells which attempt it was.
  void adapt(Request& request) override {
    ++adapted;
    request.headers["X-Attempt"] = std::to_string(adapted);
  }
  void retry(const Request& request, const DataResponse& failure,
             std::function<void(RetryDecision)> decide) override {
    ++retries;
    if (failure.response) failedStatus = failure.response->statusCode;
    // Only the first failure gets the configured decision; later ones are refused, capping the
    // test at two attempts.
    auto answer = retries == 1 ? decision : RetryDecision::DoNotRetry;
    // Decide later from another thread, as a token refresh would.
    std::thread([decide, answer] { decide(answer); }).detach();
  }
};

TEST_F(SessionTest, InterceptorAdaptsEveryAttemptAndDecidesOnRetry) {
  server.setCannedResponse("/guarded", {401, "{}"});
  // DoNotRetry makes one attempt; with Retry the second attempt fails again and asks once more, so
  // attempts and retry calls both count two.
  for (auto decision : {RetryDecision::DoNotRetry, RetryDecision::Retry}) {
    server.clearRequests();
    auto interceptor = std::make_shared<RecordingInterceptor>();
    interceptor->decision = decision;
    auto response = send(Request::get(url("/guarded")), interceptor);
    ASSERT_TRUE(response.error);
    EXPECT_EQ(interceptor->failedStatus, 401);
    auto recorded = server.requestsTo("/guarded");
    std::size_t attempts = decision == RetryDecision::Retry ? 2 : 1;
    ASSERT_EQ(recorded.size(), attempts);
    EXPECT_EQ(recorded.back().header("X-Attempt"), std::to_string(attempts));
    EXPECT_EQ(interceptor->retries, static_cast<int>(attempts));
  }
}

TEST_F(SessionTest, TransportFailuresMapToTheirCodes) {
  // Timeout: the stand-in answers later than the request allows.
  server.setCannedResponse("/slow", {200, "{}", "application/json", 3.0});
  Request slow = Request::get(url("/slow"));
  slow.timeout = 0.3;
  EXPECT_EQ(send(slow).error.value_or(Error{}).code, ErrorCode::TimedOut);

  // Nobody listens on the port any more.
  int port = server.port();
  server.stop();
  // After stop nothing listens on the port, so the connection is refused and no response exists.
  auto refused = send(Request::get(Url::make("https", "127.0.0.1:" + std::to_string(port), "/")));
  ASSERT_TRUE(refused.error);
  EXPECT_EQ(refused.error->code, ErrorCode::CannotConnectToHost);
  EXPECT_FALSE(refused.response);
}

TEST_F(SessionTest, UntrustedCertificateFails) {
  // Without the test authority the stand-in's certificate does not verify.
  SessionConfiguration configuration;
  // A CA file that does not exist leaves no authority to verify the server's certificate.
  configuration.caFile = fs::path("/nonexistent/ca.pem");
  session = std::make_unique<Session>(configuration);
  auto response = send(Request::get(url("/user/profile")));
  ASSERT_TRUE(response.error);
  EXPECT_EQ(response.error->code, ErrorCode::ServerCertificateUntrusted);
}

TEST(TransportError, MapsCurlResults) {
  struct Case {
    CURLcode code;
    long osErrno;
    long expected;
  } cases[] = {
      {CURLE_OPERATION_TIMEDOUT, 0, ErrorCode::TimedOut},
      {CURLE_COULDNT_CONNECT, ENETUNREACH, ErrorCode::NotConnectedToInternet},
      {CURLE_COULDNT_CONNECT, ECONNREFUSED, ErrorCode::CannotConnectToHost},
      {CURLE_COULDNT_RESOLVE_HOST, 0, ErrorCode::CannotFindHost},
      {CURLE_PEER_FAILED_VERIFICATION, 0, ErrorCode::ServerCertificateUntrusted},
      {CURLE_RECV_ERROR, 0, ErrorCode::NetworkConnectionLost},
      {CURLE_OUT_OF_MEMORY, 0, ErrorCode::Unknown},
  };
  // One curl code can map two ways by errno, an unreachable network versus a refused connection;
  // unmapped codes give Unknown.
  for (const auto& c : cases) {
    Error error = transportError(c.code, c.osErrno, "");
    EXPECT_EQ(error.code, c.expected) << c.code;
    EXPECT_EQ(error.domain, kNetworkErrorDomain);
    EXPECT_FALSE(error.description.empty());
  }
}

class DownloadTest : public SessionTest {
 protected:
  struct Outcome {
    std::optional<DownloadResponse> response;
    std::vector<DownloadProgress> progress;
  };

  TaskId start(const std::string& path, Outcome& outcome) {
    return session->download(
        Request::get(url(path)),
        [this](const Response& response) {
          // Names the file by the server's suggested filename, or unnamed when there is none,
          // inside a Support folder.
          return folder.path() / "Support" / response.suggestedFilename().value_or("unnamed");
        },
        [&outcome](const DownloadProgress& p) { outcome.progress.push_back(p); },
        [&outcome](DownloadResponse r) { outcome.response = std::move(r); });
  }

  void SetUp() override {
    SessionTest::SetUp();
    SessionConfiguration configuration = session->configuration();
    // Part files get their own directory so partFiles sees only this session's leftovers.
    configuration.temporaryDirectory = parts.path();
    session = std::make_unique<Session>(configuration);
  }

  std::size_t partFiles() {
    std::size_t count = 0;
    for (auto& entry : fs::directory_iterator(parts.path())) {
      if (entry.path().extension() == ".part" &&
          entry.path().filename().string().rfind("kestrova-download-", 0) == 0) {
        ++count;
      }
    }
    return count;
  }

  kestrova::test::TemporaryDirectory folder;
  kestrova::test::TemporaryDirectory parts;
};

TEST_F(DownloadTest, LandsUnderTheSuggestedNameWithProgressToTheEnd) {
  std::string package(300 * 1024, 'k');
  server.setPackage(package);
  fs::create_directories(folder.path() / "Support");
  { std::ofstream(folder.path() / "Support" / "Kestrova.pkg") << "old"; }
  Outcome outcome;
  start("/macOS/Kestrova.pkg", outcome);
  ASSERT_TRUE(runLoopUntil(scoped.loop(), [&] { return outcome.response.has_value(); }));
  ASSERT_FALSE(outcome.response->error) << outcome.response->error->description;
  EXPECT_EQ(outcome.response->fileURL, folder.path() / "Support" / "Kestrova.pkg");
  EXPECT_EQ(fs::file_size(*outcome.response->fileURL), package.size());
  ASSERT_FALSE(outcome.progress.empty());
  // The last report must reach 1.0 with the total equal to the 307,200-byte package.
  EXPECT_DOUBLE_EQ(outcome.progress.back().fractionCompleted(), 1.0);
  EXPECT_EQ(outcome.progress.back().total, static_cast<std::int64_t>(package.size()));
}

TEST_F(DownloadTest, CancelledAndFailedDownloadsLeaveNoFile) {
  // Paced sending keeps the download running long enough to cancel after its first progress
  // report.
  server.setPackagePacing(16 * 1024, 0.05);
  Outcome cancelled;
  TaskId id = start("/macOS/Kestrova.pkg", cancelled);
  ASSERT_TRUE(runLoopUntil(scoped.loop(), [&] { return !cancelled.progress.empty(); }));
  session->cancel(id);
  ASSERT_TRUE(runLoopUntil(scoped.loop(), [&] { return cancelled.response.has_value(); }));
  ASSERT_TRUE(cancelled.response->error);
  EXPECT_EQ(cancelled.response->error->code, ErrorCode::Cancelled);

  Outcome missing;
  start("/no/such/package.pkg", missing);
  ASSERT_TRUE(runLoopUntil(scoped.loop(), [&] { return missing.response.has_value(); }));
  ASSERT_TRUE(missing.response->error);
  EXPECT_EQ(missing.response->error->code, ErrorCode::UnacceptableStatusCode);
  EXPECT_EQ(missing.response->response->statusCode, 404);

  // Neither the cancelled nor the 404 download may create the Support folder or leave part files.
  EXPECT_FALSE(fs::exists(folder.path() / "Support"));
  EXPECT_EQ(partFiles(), 0u);
}

}  // namespace
