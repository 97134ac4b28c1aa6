#include <random>

#include "tests/unit/api/ApiFixture.hpp"

#include "platform/foundation/Log.hpp"

namespace kestrova::test {
namespace {

using platform::Json;
using platform::net::DataResponse;

class DecodingTest : public ApiTest {};

// Each row serves a canned status and body on the profile path and requests it once; get also
// checks the completion ran exactly once. Peeked header codes 401 and 10000 win over the HTTP
// status and use the VPN error domain. Other header codes keep their own code and message in the
// plain domain. Decoding failures use the generic text followed by the code in parentheses. A 400
// passes the header code through, while 403 yields the unacceptable-status code.
TEST_F(DecodingTest, EnvelopeAnswersGiveOneCompletionEach) {
  signIn();
  // The closing parenthesis is left off so that each row can append its code and ")".
  const std::string generic = "Something went wrong. Please try again later or contact support. (";
  struct Case {
    const char* name;
    int status;
    std::string body;
    bool success;
    const char* domain;
    long code;
    std::string description;
  } cases[] = {
      {"success", 200, R"({"header":{"response_code":200,"message":"OK"},"body":{"name":"n"}})", true, "", 0, ""},
      {"all-optional body from {}", 200, R"({"header":{"response_code":200,"message":"OK"},"body":{}})", true, "", 0, ""},
      {"peeked 401", 200, R"({"header":{"response_code":401,"message":"m"}})", false, kKestrovaVPNErrorDomain, 401, "m"},
      {"peeked 10000", 500, R"({"header":{"response_code":10000,"message":"gone"}})", false, kKestrovaVPNErrorDomain, 10000, "gone"},
      {"envelope error", 200, R"({"header":{"response_code":500,"message":"x"}})", false, kKestrovaErrorDomain, 500, "x"},
      {"envelope error, null body", 200, R"({"header":{"response_code":500,"message":"x"},"body":null})", false,
       kKestrovaErrorDomain, kDecodingCorruptCode, generic + "4864)"},
      {"no body", 200, R"({"header":{"response_code":200,"message":"OK"}})", false, kKestrovaErrorDomain, -1, generic + "-1)"},
      {"mistyped body", 200, R"({"header":{"response_code":200,"message":"OK"},"body":{"count":"3"}})", false,
       kKestrovaErrorDomain, kDecodingCorruptCode, generic + "4864)"},
      {"header without message", 200, R"({"header":{"response_code":200}})", false, kKestrovaErrorDomain,
       kDecodingValueNotFoundCode, generic + "4865)"},
      {"malformed JSON", 200, R"({"header":)", false, kKestrovaErrorDomain, kDecodingCorruptCode, generic + "4864)"},
      {"top-level array", 200, "[1,2]", false, kKestrovaErrorDomain, kDecodingCorruptCode, generic + "4864)"},
      {"empty 200", 200, "", false, kKestrovaErrorDomain, kEmptyResponseCode, generic + "-1017)"},
      {"400 envelope", 400, R"({"header":{"response_code":1234,"message":"b"}})", false, kKestrovaErrorDomain, 1234, "b"},
      {"403 envelope", 403, R"({"header":{"response_code":1234,"message":"b"}})", false, kKestrovaErrorDomain,
       platform::net::ErrorCode::UnacceptableStatusCode, generic + "-1011)"},
  };
  for (const auto& c : cases) {
    // All rows share one loop, so the trace names the row in any failure.
    SCOPED_TRACE(c.name);
    server.setCannedResponse("/KestrovaVPN/user/profile/v3", {c.status, c.body});
    auto result = get<Probe>(Endpoint::Profile);
    ASSERT_EQ(result.isSuccess(), c.success);
    if (c.success) continue;
    EXPECT_EQ(result.error().domain, c.domain);
    EXPECT_EQ(result.error().code, c.code);
    EXPECT_EQ(result.error().description, c.description);
  }
  // Only an HTTP 401 from the API host starts a token refresh; 403 and 500 do not.
  EXPECT_TRUE(server.requestsTo("/refresh/token").empty());
}

// A body lacking the required id fails with code -1. It has an underlying error, also -1, whose
// description contains the envelope's response_code, so the cause stays reachable beneath the
// generic failure.
TEST_F(DecodingTest, EmptyBodyFailureCarriesTheEmptyBodyErrorUnderneath) {
  signIn();
  server.setCannedResponse("/KestrovaVPN/user/profile/v3", {200, R"({"header":{"response_code":200,"message":"OK"},"body":{"other":1}})"});
  auto result = get<Required>(Endpoint::Profile);
  ASSERT_FALSE(result.isSuccess());
  EXPECT_EQ(result.error().code, -1);
  ASSERT_TRUE(result.error().underlying);
  EXPECT_EQ(result.error().underlying->code, -1);
  EXPECT_NE(result.error().underlying->description.find("response_code = 200"), std::string::npos);
}

// The user-info host answers with a body wrapper and no header. Decoding succeeds with the seeded
// profile name and logs the handler's message. After a canned answer whose header says 401, the
// same request fails in the VPN error domain and logs the extracted message.
TEST_F(DecodingTest, OtherHostsDecodeWithoutEnvelopeButStillPeek) {
  signIn();
  platform::LogCapture capture;
  auto info = get<BodyOnly<Probe>>(Endpoint::UserInfo1);
  ASSERT_TRUE(info.isSuccess());
  EXPECT_EQ(info.value().body.name, "Alice");
  EXPECT_TRUE(capture.contains("handleFusionAuthRsponse(_:): "));

  server.setCannedResponse("/KestrovaVPN/user/profile", {200, R"({"header":{"response_code":401,"message":"late"},"body":{}})"});
  auto peeked = get<BodyOnly<Probe>>(Endpoint::UserInfo1);
  EXPECT_EQ(peeked.error().domain, kKestrovaVPNErrorDomain);
  EXPECT_TRUE(capture.contains("Extracted API Error: late"));
}

TEST(ErrorMessages, NameTheCodeInParentheses) {
  // errorMessage gives each code its own text with the code in parentheses. Codes without their
  // own text, such as -1, fall back to the generic text.
  EXPECT_EQ(errorMessage(-1009), "The Internet connection appears to be offline. (-1009)");
  EXPECT_EQ(errorMessage(-1001), "We were unable to complete your request. Please try again. (-1001)");
  EXPECT_EQ(errorMessage(-1), "Something went wrong. Please try again later or contact support. (-1)");

  // Offline and timeout as they come from the transport.
  DataResponse offline;
  // A failure to connect with the network-unreachable errno maps to -1009 in the app domain and
  // keeps the transport error as the underlying one.
  offline.error = platform::net::transportError(7 /* couldn't connect */, ENETUNREACH, "");
  auto error = decodeResponse<Probe>(Host::DialerGateway, offline).error();
  EXPECT_EQ(error.domain, kKestrovaErrorDomain);
  EXPECT_EQ(error.code, -1009);
  EXPECT_EQ(error.description, "The Internet connection appears to be offline. (-1009)");
  ASSERT_TRUE(error.underlying);
  EXPECT_EQ(error.underlying->domain, platform::net::kNetworkErrorDomain);
}

TEST_F(DecodingTest, TimeoutReachesTheCallerWithItsMessage) {
  signIn();
  // The session below times out after 0.3 s against the canned answer's 3.0, so the caller gets
  // the timeout code -1001 and its message.
  server.setCannedResponse("/KestrovaVPN/user/profile/v3", {200, "{}", "application/json", 3.0});
  std::optional<Result<Probe>> result;
  int calls = 0;
  platform::net::SessionConfiguration configuration;
  configuration.timeout = 0.3;
  platform::net::Session quick(configuration);
  // A separate Networking is needed because the fixture's instance is built over the shared
  // session, not this short-timeout one.
  Networking client(quick, nullptr);
  client.setResponseTimeRecorder([](const std::string&, const std::string&, double) {});
  client.networkRequest<Probe>(Endpoint::Profile, std::nullopt, std::nullopt, [&](Result<Probe> r) {
    ++calls;
    result.emplace(std::move(r));
  });
  auto outcome = await(result, calls);
  EXPECT_EQ(outcome.error().code, -1001);
  EXPECT_EQ(outcome.error().description, "We were unable to complete your request. Please try again. (-1001)");
}

// Seeds rotate with round % 4 and every fifth round answers HTTP 400. Mutation and host both use
// round % 3, so each host always gets the same kind of damage. The test only demands that decoding
// returns and that any failure names a domain.
TEST(DecoderFuzz, RandomAndTruncatedBodiesNeverCrash) {
  std::mt19937 random(20261212);
  const std::string seeds[] = {
      R"({"header":{"response_code":200,"message":"OK"},"body":{"name":"n","count":2}})",
      R"({"header":{"response_code":401,"message":"m"}})",
      R"({"body":{"name":"x"}})",
      R"([{"header":1}])",
  };
  const Host hosts[] = {Host::DialerGateway, Host::FusionAuth, Host::S3};
  for (int round = 0; round < 3000; ++round) {
    std::string body = seeds[round % 4];
    switch (round % 3) {
      case 0:
        // Truncates to any length from 0 to the full size.
        body.resize(random() % (body.size() + 1));
        break;
      case 1:
        // Seeds are never empty, so the modulo always has a non-zero divisor.
        for (int k = 0; k < 3; ++k) body[random() % body.size()] = static_cast<char>(random() % 256);
        break;
      default:
        // random() % 64 can be 0, giving an empty body.
        body.assign(random() % 64, '\0');
        for (auto& c : body) c = static_cast<char>(random() % 256);
    }
    DataResponse response;
    response.data.assign(body.begin(), body.end());
    response.response = platform::net::Response{static_cast<long>(round % 5 == 0 ? 400 : 200), {}, ""};
    auto result = decodeResponse<Probe>(hosts[round % 3], response);
    if (!result.isSuccess()) {
      EXPECT_FALSE(result.error().domain.empty());
    }
    (void)decodeResponse<Required>(hosts[round % 3], response);
  }
}

}  // namespace
}  // namespace kestrova::test
