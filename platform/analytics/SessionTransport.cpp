/*
 * Adapts the process-wide HTTP session to the Transport interface, turning each response into a
 * TransportResult. When the HTTP layer is not compiled in, every post completes at once with
 * status 0 and an error text.
 */
#include <utility>

#include "platform/analytics/Transport.hpp"
#include "platform/foundation/Log.hpp"
#include "platform/foundation/Url.hpp"

#if KESTROVA_ANALYTICS_HAVE_NET
#include "platform/net/Session.hpp"
#endif

namespace platform::analytics {

namespace {

#if KESTROVA_ANALYTICS_HAVE_NET
class SessionTransport final : public Transport {
 public:
  void post(const std::string& url, const Json& body,
            std::function<void(TransportResult)> completion) override {
    auto parsed = Url::parse(url);
    // An unparseable URL completes immediately, on the caller's own thread, with status 0 and
    // never reaches the network.
    if (!parsed) {
      completion({0, "invalid URL"});
      return;
    }
    net::Session::shared().postJson(*parsed, body, [completion = std::move(completion)](net::DataResponse response) {
      TransportResult result;
      // Status stays 0 when no response arrived. A response and an error can both be set, and
      // succeeded() then reports failure because the error text is non-empty.
      if (response.response) result.status = response.response->statusCode;
      if (response.error) {
        result.error = response.error->description + " (" + std::to_string(response.error->code) + ")";
      }
      completion(result);
    });
  }
};
#else
// Built without the HTTP layer: events stay queued.
class SessionTransport final : public Transport {
 public:
  void post(const std::string&, const Json&, std::function<void(TransportResult)> completion) override {
    completion({0, "no HTTP transport in this build"});
  }
};
#endif

}  // namespace

std::shared_ptr<Transport> makeSessionTransport() { return std::make_shared<SessionTransport>(); }

}  // namespace platform::analytics
