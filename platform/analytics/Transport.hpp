#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/Json.hpp"

namespace platform::analytics {

// The outcome of sending one batch.
struct TransportResult {
  long status = 0;    // HTTP status, 0 when no answer arrived
  std::string error;  // empty on a transfer without error
  bool succeeded() const { return error.empty() && status >= 200 && status < 300; }
};

// Sends one batch of events as a JSON POST. The completion may run on any
// thread, exactly once.
class Transport {
 public:
  virtual ~Transport() = default;
  virtual void post(const std::string& url, const Json& body,
                    std::function<void(TransportResult)> completion) = 0;
};

// The transport over the process-wide HTTP session.
std::shared_ptr<Transport> makeSessionTransport();

}  // namespace platform::analytics
