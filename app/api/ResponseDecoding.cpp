/*
 * Turns transfer failures, service envelopes and decoding failures into ApiError values for the
 * header's decodeResponse template. An answer is checked in order: peekServiceError on any
 * non-empty body, then transferFailure, then parsing and the host's decoding. Any DecodingFailure
 * is wrapped by makeError, which keeps the original as the underlying error but swaps the message
 * for the user's text for its code.
 */
#include "app/api/ResponseDecoding.hpp"

#include "platform/foundation/Log.hpp"

namespace kestrova {

using platform::Json;
using platform::net::DataResponse;

namespace decoding {

ApiError decodingError(long code, const std::string& description) {
  return ApiError::make(kDecodingErrorDomain, code, description);
}

ApiError fromJsonException(const Json::exception& error) {
  // 403: a required key is missing; everything else is unreadable data.
  long code = error.id == 403 ? kDecodingValueNotFoundCode : kDecodingCorruptCode;
  return decodingError(code, error.what());
}

Json parse(const platform::Bytes& data) {
  // Parsing without exceptions yields a discarded value for bad input, which is turned here into
  // the corrupt-data failure.
  Json json = Json::parse(data.begin(), data.end(), nullptr, false);
  if (json.is_discarded()) {
    throw DecodingFailure{decodingError(
        kDecodingCorruptCode, "The data couldn't be read because it isn't in the correct format.")};
  }
  return json;
}

}  // namespace decoding

std::string errorMessage(long code) {
  std::string number = std::to_string(code);
  if (code == platform::net::ErrorCode::NotConnectedToInternet) {
    return "The Internet connection appears to be offline. (" + number + ")";
  }
  if (code == platform::net::ErrorCode::TimedOut) {
    return "We were unable to complete your request. Please try again. (" + number + ")";
  }
  // Example: code 500 gives "Something went wrong. Please try again later or contact support.
  // (500)".
  return "Something went wrong. Please try again later or contact support. (" + number + ")";
}

ApiError makeError(const ApiError& error) {
  return ApiError::make(kKestrovaErrorDomain, error.code, errorMessage(error.code), error);
}

ApiError innermostError(const ApiError& error) {
  const ApiError* current = &error;
  while (current->underlying) current = current->underlying.get();
  return *current;
}

ApiError responseError(const DataResponse& response) {
  ApiError error = response.error.value_or(
      ApiError::make(platform::net::kNetworkErrorDomain, platform::net::ErrorCode::Unknown, "Unknown error"));
  // The user's message is chosen by the innermost error's code; a response with no error uses the
  // network domain's Unknown code.
  return makeError(innermostError(error));
}

std::optional<ApiError> peekServiceError(const platform::Bytes& data) {
  Json json = Json::parse(data.begin(), data.end(), nullptr, false);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  auto header = json.find("header");
  if (header == json.end() || !header->is_object()) return std::nullopt;
  auto code = header->find("response_code");
  if (code == header->end() || !code->is_number_integer()) return std::nullopt;
  auto message = header->find("message");
  if (message == header->end() || !message->is_string()) return std::nullopt;
  std::string text = message->get<std::string>();
  // The message is logged for any well-formed header, but only codes 10000 and 401 become an
  // error. Every other code returns none and is left to the envelope decoding; this check runs
  // whatever the host or HTTP status.
  platform::Log::line("Extracted API Error: " + text);
  std::int64_t value = code->get<std::int64_t>();
  if (value == 10000 || value == 401) return ApiError::make(kKestrovaVPNErrorDomain, value, text);
  return std::nullopt;
}

std::optional<ApiError> transferFailure(const DataResponse& response) {
  if (response.error) {
    // A status-400 answer with a transfer error still goes on to be decoded from its body.
    if (response.response && response.response->statusCode == 400) return std::nullopt;
    return responseError(response);
  }
  // A missing response counts as status 0, so an empty answer without one fails below.
  long status = response.response ? response.response->statusCode : 0;
  // An accepted answer without data is only fine for the statuses that carry none.
  if (response.data.empty() && status != 204 && status != 205) {
    return makeError(ApiError::make(platform::net::kNetworkErrorDomain, kEmptyResponseCode,
                                    "Response could not be serialized, input data was nil or zero length."));
  }
  return std::nullopt;
}

void logFusionAuthAnswer(const Json& json) {
  std::string keys;
  if (json.is_object()) {
    for (const auto& [key, value] : json.items()) keys += (keys.empty() ? "" : ", ") + key;
  }
  platform::Log::line("handleFusionAuthRsponse(_:): record with " + (keys.empty() ? "no fields" : keys));
}

ApiError envelopeError(const ResponseMessage& header) {
  return ApiError::make(kKestrovaErrorDomain, header.code, header.message);
}

// decodeResponse throws this as a DecodingFailure, so makeError replaces its text with the generic
// message ending in (-1) and keeps this text only underneath.
ApiError emptyBodyError() {
  return ApiError::make(kKestrovaErrorDomain, -1,
                        "Unable to get response. response_code = 200 but the body is nil or empty OR "
                        "Doesn't have the expected response with exact type");
}

}  // namespace kestrova
