#include "tests/unit/api/ApiFixture.hpp"

namespace kestrova::test {

void to_json(platform::Json& j, const Probe& v) {
  // Only engaged fields are written, so a Probe with neither field becomes {}.
  j = platform::Json::object();
  if (v.name) j["name"] = *v.name;
  if (v.count) j["count"] = *v.count;
}

void from_json(const platform::Json& j, Probe& v) {
  // Anything but an object is rejected as a type error, while the fields are optional, so {}
  // decodes to an empty Probe.
  if (!j.is_object()) throw platform::Json::type_error::create(302, "not an object", &j);
  platform::optionalField(j, "name", v.name);
  platform::optionalField(j, "count", v.count);
}

// id goes through requireField, unlike Probe's fields, which use optionalField.
void from_json(const platform::Json& j, Required& v) { platform::requireField(j, "id", v.id); }

void ApiTest::SetUp() {
  ASSERT_TRUE(server.start());
  // The API host by address, the others by name: the same stand-in, but
  // hosts the client tells apart.
  std::string host = server.hostWithPort();
  std::string other = "localhost:" + std::to_string(server.port());
  env.bundle().setInfoValue("Service Hosts", {{"api", host}, {"assets", other}, {"remoteConfig", other},
                                              {"receipts", other}, {"analytics", other}});
  env.bundle().setInfoValue("Trusted CA Certificate", standin::defaultCAFile().string());
  // A fresh AppManager means no tokens from an earlier test exist until signIn stores them.
  AppManager::shared() = AppManager();
  networking = std::make_unique<Networking>(platform::net::Session::shared(), nullptr);
  networking->setResponseTimeRecorder(
      [this](const std::string& h, const std::string& p, double ms) { timings.push_back({h, p, ms}); });
  standin::Account alice;
  alice.username = "alice";
  alice.password = "secret";
  alice.clientId = 4711;
  alice.customerId = "cus-1";
  alice.profile = {{"name", "Alice"}};
  server.addAccount(alice);
}

void ApiTest::TearDown() {
  server.stop();
  AppManager::shared() = AppManager();
}

void ApiTest::signIn(const std::string& username) {
  auto account = server.account(username).value();
  AuthObject record;
  record.accessToken = account.accessToken;
  record.refreshToken = account.refreshToken;
  AppManager::shared().storeTokens(record, false);
}

}  // namespace kestrova::test
