#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "platform/foundation/Json.hpp"

namespace platform::ipc {

// The three kinds of message a frame carries, in either direction:
//   {"kind": "request", "id": 7, "method": "...", "params": ...}
//   {"kind": "reply",   "id": 7, "result": ...}
//   {"kind": "message", "method": "...", "params": ...}   (one-way, no reply)
struct Request {
  std::int64_t id = 0;
  std::string method;
  Json params;
};
struct Reply {
  std::int64_t id = 0;
  Json result;
};
struct OneWay {
  std::string method;
  Json params;
};
using Message = std::variant<Request, Reply, OneWay>;

// Nothing when the value is not one of the shapes above (wrong kind, missing
// or mistyped id or method).
std::optional<Message> parseMessage(const Json& value);
Json messageToJson(const Message& message);

}  // namespace platform::ipc
