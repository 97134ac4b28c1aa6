#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/api/AppManager.hpp"
#include "app/api/Networking.hpp"
#include "standin/StandinServer.hpp"
#include "tests/support/TestEnvironment.hpp"
#include "tests/unit/net/LoopWaiting.hpp"

namespace kestrova::test {

// A record with optional fields, for decoding answers in tests.
struct Probe {
  std::optional<std::string> name;
  std::optional<std::int64_t> count;
  static std::vector<std::string> codingKeys() { return {"name", "count"}; }
};
void to_json(platform::Json& j, const Probe& v);
void from_json(const platform::Json& j, Probe& v);

// A record with a required field.
struct Required {
  std::string id;
  static std::vector<std::string> codingKeys() { return {"id"}; }
};
void from_json(const platform::Json& j, Required& v);

// The one-key wrapper {"body": T} of the authentication host's answers.
template <typename T>
struct BodyOnly {
  T body;
  static std::vector<std::string> codingKeys() { return {"body"}; }
};
template <typename T>
void from_json(const platform::Json& j, BodyOnly<T>& v) {
  j.at("body").get_to(v.body);
}

// The stand-in on loopback, the bundle's hosts pointed at it, and a
// Networking whose response times are recorded.
class ApiTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  template <typename T>
  Result<T> get(Endpoint endpoint, std::optional<platform::Json> parameters = std::nullopt) {
    std::optional<Result<T>> result;
    int calls = 0;
    networking->networkRequest<T>(endpoint, std::move(parameters), std::nullopt, [&](Result<T> r) {
      ++calls;
      result.emplace(std::move(r));
    });
    return await(result, calls);
  }

  template <typename T>
  Result<T> post(Endpoint endpoint, std::optional<platform::Json> parameters = std::nullopt) {
    std::optional<Result<T>> result;
    int calls = 0;
    networking->networkPostRequest<T>(endpoint, std::move(parameters), std::nullopt, [&](Result<T> r) {
      ++calls;
      result.emplace(std::move(r));
    });
    return await(result, calls);
  }

  template <typename T>
  Result<T> await(std::optional<Result<T>>& result, int& calls) {
    EXPECT_TRUE(runLoopUntil(env.loop(), [&] { return result.has_value(); }));
    env.loop().runUntilIdle();
    EXPECT_EQ(calls, 1);
    if (!result) return Result<T>::failure(ApiError{});
    return *result;
  }

  // Signs the seed account in: its tokens in the token store.
  void signIn(const std::string& username = "alice");

  struct Timing {
    std::string host, path;
    double ms;
  };

  IsolatedEnvironment env;
  standin::StandinServer server;
  std::unique_ptr<Networking> networking;
  std::vector<Timing> timings;
};

}  // namespace kestrova::test
