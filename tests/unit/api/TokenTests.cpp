/*
 * Tests how tokens are persisted, decoded, decrypted and attached to requests. TokenStoreTest
 * resets the shared AppManager before and after each test, so tokens and creation times cannot
 * pass from one test to the next. The isolated environment holds the defaults the tests inspect.
 * The interceptor tests build requests by hand to show which URLs get headers and which failures
 * lead to a refresh.
 */
#include "tests/unit/api/ApiFixture.hpp"

#include "app/api/AccessTokenInterceptor.hpp"
#include "app/api/DomainFronting.hpp"
#include "platform/foundation/Log.hpp"

namespace kestrova::test {
namespace {

using platform::Json;

class TokenStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { AppManager::shared() = AppManager(); }
  void TearDown() override { AppManager::shared() = AppManager(); }
  IsolatedEnvironment env;
};

// Gives a record with every field filled, used as the baseline for storing.
AuthObject fullRecord() {
  return Json{{"oem-at", "A"}, {"oem-rt", "R"}, {"oem-type", "Bearer"}, {"oem-ate", 10}, {"oem-rte", 20},
              {"customer_id", "C"}}
      .get<AuthObject>();
}

TEST_F(TokenStoreTest, StoresAndRestoresKeepingTheCreationTime) {
  auto& manager = AppManager::shared();
  // Loading from empty defaults leaves no token and no creation time.
  manager.loadTokens();
  EXPECT_TRUE(manager.iws_accessToken.empty());
  EXPECT_FALSE(manager.iws_createdAt);

  manager.storeTokens(fullRecord(), false);
  auto created = manager.iws_createdAt;
  ASSERT_TRUE(created);
  // The token type is stored under oem_type with an underscore, unlike the hyphenated keys the
  // record itself uses.
  EXPECT_EQ(env.defaults().stringForKey("oem_type"), "Bearer");
  EXPECT_EQ(env.defaults().integerForKey("oem-rte"), 20);

  // Advancing the clock 60 seconds before reloading shows that the creation time is read back
  // rather than set to now.
  env.clock().advance(60);
  AppManager relaunched;
  AppManager::shared() = relaunched;
  AppManager::shared().loadTokens();
  EXPECT_EQ(AppManager::shared().iws_accessToken, "A");
  EXPECT_EQ(AppManager::shared().iws_tokenType, "Bearer");
  EXPECT_EQ(AppManager::shared().customer_id, "C");
  EXPECT_EQ(AppManager::shared().iws_createdAt, created);

  // A refresh without a refresh token clears it; the creation time is new.
  AuthObject partial;
  partial.accessToken = "A2";
  AppManager::shared().storeTokens(partial, false);
  EXPECT_EQ(env.defaults().stringForKey("oem-rt"), "");
  EXPECT_NE(AppManager::shared().iws_createdAt, created);
}

TEST_F(TokenStoreTest, MistypedStoredValueRestoresNothing) {
  env.defaults().setString("oem-at", "A");
  // An expiry stored as text makes the load restore nothing, not even the well-formed access
  // token.
  env.defaults().setString("oem-ate", "soon");
  AppManager::shared().loadTokens();
  EXPECT_TRUE(AppManager::shared().iws_accessToken.empty());
}

TEST_F(TokenStoreTest, LogoutRemovesThePersistedTokens) {
  AppManager::shared().storeTokens(fullRecord(), false);
  AppManager::shared().clearTokens();
  EXPECT_TRUE(AppManager::shared().iws_accessToken.empty());
  // Every token key and the creation time must be removed from defaults, not just set empty.
  for (const char* key : {"oem-at", "oem-ate", "oem-rt", "oem-rte", "access_token_created_at"}) {
    EXPECT_FALSE(env.defaults().has(key)) << key;
  }
  AppManager::shared() = AppManager();
  AppManager::shared().loadTokens();
  EXPECT_TRUE(AppManager::shared().iws_accessToken.empty()) << "nothing comes back at the next launch";
}

TEST_F(TokenStoreTest, TokensNeverReachTheLog) {
  platform::LogCapture capture;
  AppManager::shared().storeTokens(fullRecord(), false);
  for (const auto& line : capture.lines()) {
    // Each captured line is searched for the scheme and token written together.
    EXPECT_EQ(line.find("Bearer A"), std::string::npos) << line;
  }
}

TEST(TokenRecords, DecodeStrictlyAndEncodeOnlyWhatIsPresent) {
  // Decoding is type-strict: a numeric string for an expiry, or a number for a token, is rejected.
  EXPECT_FALSE(platform::decodeJson<AuthObject>(Json{{"oem-ate", "10"}}));
  EXPECT_FALSE(platform::decodeJson<AuthObject>(Json{{"oem-at", 5}}));
  auto empty = platform::decodeJson<AuthObject>(Json::object());
  ASSERT_TRUE(empty);
  // An empty record encodes back to an empty object, so absent fields produce no keys.
  EXPECT_EQ(Json(*empty), Json::object());
  // TokenResponse needs a body, while GenericReponseWithHeader accepts a plain string as its body.
  EXPECT_FALSE(platform::decodeJson<TokenResponse>(Json{{"header", {{"response_code", 200}, {"message", "OK"}}}}));
  auto withHeader = platform::decodeJson<GenericReponseWithHeader>(
      Json{{"header", {{"response_code", 200}, {"message", "OK"}}}, {"body", "done"}});
  ASSERT_TRUE(withHeader);
  EXPECT_EQ(withHeader->body, "done");
}

TEST(TokenRecords, DecryptsTheServiceCipherAndRejectsTampering) {
  Json record{{"oem-at", "fresh"}, {"oem-rt", "next"}};
  std::string code = standin::StandinServer::encryptTokenRecord(record);
  auto decrypted = AccessTokenInterceptor::decryptTokenRecord(code);
  ASSERT_TRUE(decrypted);
  EXPECT_EQ(decrypted->accessToken, "fresh");

  std::string tampered = code;
  // Changing one character of the cipher text must make decryption fail instead of returning a
  // damaged record.
  tampered[2] = tampered[2] == 'A' ? 'B' : 'A';
  EXPECT_FALSE(AccessTokenInterceptor::decryptTokenRecord(tampered));
  // Malformed input fails, and so does a cipher whose plaintext is an array rather than an object.
  EXPECT_FALSE(AccessTokenInterceptor::decryptTokenRecord("%%%"));
  EXPECT_FALSE(AccessTokenInterceptor::decryptTokenRecord(standin::StandinServer::encryptTokenRecord(Json::array())));
}

TEST(Encryption, ChecksKeyAndVectorLengths) {
  platform::LogCapture capture;
  // Length decides: 6-byte inputs fail on the key, a 32-byte key passes but a 15-byte vector
  // fails, and 16 with 16 succeeds.
  EXPECT_FALSE(Encryption::make("zantic", "zantic"));
  EXPECT_TRUE(capture.contains("Error: Failed to set a key."));
  EXPECT_FALSE(Encryption::make(std::string(32, 'k'), std::string(15, 'v')));
  EXPECT_TRUE(capture.contains("Error: Failed to set an initial vector."));
  EXPECT_TRUE(Encryption::make(std::string(16, 'k'), std::string(16, 'v')));
}

TEST(Interceptor, LeavesOtherHostsAndExcludedPathsWithoutHeaders) {
  IsolatedEnvironment env;
  env.bundle().setInfoValue("Service Hosts", {{"api", "api.test"}});
  // The interceptor works for the user scope, with the host map holding only api.test.
  AccessTokenInterceptor interceptor(AccessTokenScope::User, AppPreferences());
  // Headers go only to the api host, and not when auth/token appears anywhere in the URL, even in
  // the query, nor for the version-check path.
  struct Case {
    const char* url;
    bool headers;
  } cases[] = {
      {"https://api.test/KestrovaVPN/user/profile/v3", true},
      {"https://other.test/KestrovaVPN/user/profile/v3", false},
      {"https://api.test/KestrovaVPN/user/profile/v3?next=auth/token", false},
      {"https://api.test/KestrovaVPN/app/latest/version/mac", false},
  };
  for (const auto& c : cases) {
    platform::net::Request request;
    request.url = c.url;
    interceptor.adapt(request);
    EXPECT_EQ(request.headers.count("Token") == 1, c.headers) << c.url;
    // With no token stored the header still names the scheme.
    if (c.headers) {
      EXPECT_EQ(request.headers["Authorization"], "Bearer ");
    }
  }
  // A numeric username in a JSON POST is not used, and the Token user falls back to the device id.
  platform::net::Request post = platform::net::Request::postJson(*platform::Url::parse("https://api.test/x"),
                                                                 Json{{"username", 5}});
  EXPECT_EQ(AccessTokenInterceptor::tokenUsername(post), deviceId());
}

TEST(Interceptor, RefreshesOnlyAfterA401FromTheApiHost) {
  IsolatedEnvironment env;
  env.bundle().setInfoValue("Service Hosts", {{"api", "api.test"}});
  AccessTokenInterceptor interceptor(AccessTokenScope::User, AppPreferences());
  // None of these failures is a 401 from the api host, so each must be refused.
  struct Case {
    const char* url;
    long status;  // 0: no HTTP response
  } cases[] = {
      {"https://other.test/KestrovaVPN/user/profile/v3", 401},
      {"https://api.test/KestrovaVPN/user/profile/v3", 403},
      {"https://api.test/KestrovaVPN/user/profile/v3", 500},
      {"https://api.test/KestrovaVPN/user/profile/v3", 0},
  };
  for (const auto& c : cases) {
    platform::net::Request request;
    request.url = c.url;
    platform::net::DataResponse failure;
    failure.error = platform::net::Error::make(platform::net::kNetworkErrorDomain, -1011, "failed");
    // A status of 0 leaves the response unset, giving a failure with no HTTP response at all.
    if (c.status) failure.response = platform::net::Response{c.status, {}, c.url};
    std::optional<platform::net::RetryDecision> decision;
    interceptor.retry(request, failure, [&](platform::net::RetryDecision d) { decision = d; });
    // Decided at once: no refresh request was sent to wait for.
    EXPECT_EQ(decision, platform::net::RetryDecision::DoNotRetry) << c.url << " " << c.status;
  }
}

}  // namespace
}  // namespace kestrova::test
