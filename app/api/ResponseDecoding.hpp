#pragma once

#include <concepts>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/api/Endpoint.hpp"
#include "app/api/TokenRecords.hpp"
#include "platform/foundation/Json.hpp"
#include "platform/net/Session.hpp"

namespace kestrova {

// Errors that reach the callers of the API client: domain, code, the user's
// message and, where there is one, the error underneath.
using ApiError = platform::net::Error;

inline constexpr const char* kKestrovaErrorDomain = "KestrovaError";
inline constexpr const char* kKestrovaVPNErrorDomain = "KestrovaVPNError";
inline constexpr const char* kDecodingErrorDomain = "DecodingError";
// Codes of decoding failures: unreadable or mistyped data, and a missing value.
inline constexpr long kDecodingCorruptCode = 4864;
inline constexpr long kDecodingValueNotFoundCode = 4865;
// An answer without a body where one was expected.
inline constexpr long kEmptyResponseCode = -1017;

// A result holding the decoded value or the error.
template <typename T>
class Result {
 public:
  static Result success(T value) { return Result(std::move(value)); }
  static Result failure(ApiError error) { return Result(std::move(error)); }
  bool isSuccess() const { return std::holds_alternative<T>(value_); }
  const T& value() const { return std::get<T>(value_); }
  const ApiError& error() const { return std::get<ApiError>(value_); }

 private:
  explicit Result(T value) : value_(std::move(value)) {}
  explicit Result(ApiError error) : value_(std::move(error)) {}
  std::variant<T, ApiError> value_;
};

// Records decoded from the service tell which keys they declare, so that an
// empty body can be told from one that does not decode.
template <typename T>
concept EmptyObjectRepresentable = requires {
  { T::codingKeys() } -> std::convertible_to<std::vector<std::string>>;
};

// Raised inside the decoding; never leaves decodeResponse.
struct DecodingFailure {
  ApiError error;
};

namespace decoding {

ApiError decodingError(long code, const std::string& description);
// The decoding failure for a JSON library error.
ApiError fromJsonException(const platform::Json::exception& error);
// Parses the data; raises DecodingFailure when it is not JSON.
platform::Json parse(const platform::Bytes& data);

template <typename T>
T decode(const platform::Json& json) {
  try {
    return json.get<T>();
  } catch (const platform::Json::exception& error) {
    throw DecodingFailure{fromJsonException(error)};
  }
}

}  // namespace decoding

// The value under `key`: none when the key is absent; raises when the value
// is not an object, or when it declares some of T's keys and does not decode.
// An object holding none of T's keys that does not decode reads as none.
template <EmptyObjectRepresentable T>
std::optional<T> decodeIfNotEmpty(const platform::Json& container, const std::string& key) {
  auto it = container.find(key);
  if (it == container.end()) return std::nullopt;
  if (!it->is_object()) {
    throw DecodingFailure{decoding::decodingError(
        kDecodingCorruptCode, "Expected to decode an object for \"" + key + "\".")};
  }
  bool empty = true;
  for (const auto& name : T::codingKeys()) {
    if (it->contains(name)) empty = false;
  }
  try {
    return decoding::decode<T>(*it);
  } catch (const DecodingFailure&) {
    if (empty) return std::nullopt;
    throw;
  }
}

// The service's envelope {"header": {"response_code", "message"}, "body"}.
template <EmptyObjectRepresentable T>
struct ApiResponse {
  ResponseMessage header;
  std::optional<T> body;

  static ApiResponse decode(const platform::Json& json) {
    if (!json.is_object()) {
      throw DecodingFailure{decoding::decodingError(kDecodingCorruptCode, "The envelope is not an object.")};
    }
    ApiResponse response;
    if (!json.contains("header")) {
      throw DecodingFailure{decoding::decodingError(kDecodingValueNotFoundCode, "No value for \"header\".")};
    }
    response.header = decoding::decode<ResponseMessage>(json.at("header"));
    response.body = decodeIfNotEmpty<T>(json, "body");
    return response;
  }
};

// The user's message for an error code, ending with the code in parentheses.
std::string errorMessage(long code);
// An error of domain "KestrovaError" with the user's message for its code.
ApiError makeError(const ApiError& error);
// The error at the bottom of a chain of underlying errors.
ApiError innermostError(const ApiError& error);
// The transfer failure of a failed response.
ApiError responseError(const platform::net::DataResponse& response);
// The service error 10000 or 401 named in any answer's envelope header.
std::optional<ApiError> peekServiceError(const platform::Bytes& data);
// Whether the answer is to be decoded; otherwise the transfer failure.
std::optional<ApiError> transferFailure(const platform::net::DataResponse& response);
// Writes the line naming a decoded answer of the authentication host; the
// record's values are not printed (they may be tokens or passwords).
void logFusionAuthAnswer(const platform::Json& json);

// The envelope error for a header other than 200, or the empty-body error.
ApiError envelopeError(const ResponseMessage& header);
ApiError emptyBodyError();

// Turns an answer into the caller's result: envelope for the API host,
// plain records for the others; never raises.
template <EmptyObjectRepresentable T>
Result<T> decodeResponse(Host host, const platform::net::DataResponse& response) {
  if (!response.data.empty()) {
    if (auto peeked = peekServiceError(response.data)) return Result<T>::failure(*peeked);
  }
  if (auto failure = transferFailure(response)) return Result<T>::failure(*failure);
  try {
    platform::Json json = decoding::parse(response.data);
    switch (host) {
      case Host::DialerGateway: {
        auto envelope = ApiResponse<T>::decode(json);
        if (envelope.header.code != 200) return Result<T>::failure(envelopeError(envelope.header));
        if (!envelope.body) throw DecodingFailure{emptyBodyError()};
        return Result<T>::success(std::move(*envelope.body));
      }
      case Host::FusionAuth: {
        T value = decoding::decode<T>(json);
        logFusionAuthAnswer(json);
        return Result<T>::success(std::move(value));
      }
      default:
        return Result<T>::success(decoding::decode<T>(json));
    }
  } catch (const DecodingFailure& failure) {
    return Result<T>::failure(makeError(failure.error));
  }
}

}  // namespace kestrova
