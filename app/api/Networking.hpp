#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/api/Endpoint.hpp"
#include "app/api/ResponseDecoding.hpp"
#include "platform/foundation/Json.hpp"
#include "platform/foundation/Log.hpp"
#include "platform/foundation/Url.hpp"
#include "platform/net/Reachability.hpp"
#include "platform/net/Session.hpp"

namespace kestrova {

inline constexpr const char* kNetworkReachabilityChangedNotification = "NetworkReachabilityChangedNotification";

// The application's one client of the service: every REST call, the update
// package download and the reachability broadcast.
class Networking {
 public:
  using Headers = std::map<std::string, std::string>;
  using TextParameters = std::vector<std::pair<std::string, std::string>>;

  struct DownloadResult {
    std::optional<std::filesystem::path> fileURL;
    std::optional<ApiError> error;
  };
  using DownloadProgressHandler =
      std::function<void(const platform::net::DownloadProgress& progress, double remaining)>;
  using DownloadCompletion = std::function<void(DownloadResult)>;

  // What one request keeps until its answer is handled.
  struct RequestContext {
    Endpoint endpoint;
    platform::net::Method method;
    std::string url;  // as sendRequest received it (before the plans suffix)
    std::optional<platform::Json> requestParameters;
    std::optional<platform::Json> callerParameters;
    std::optional<Headers> headers;
    // Decodes the answer into the caller's type and keeps the result; true on success.
    std::function<bool(const platform::net::DataResponse&)> decode;
    // Hands the kept result to the caller.
    std::function<void()> complete;
  };

  static Networking& shared();
  Networking(platform::net::Session& session, std::unique_ptr<platform::net::ReachabilitySource> source);
  ~Networking();

  // The URL of an endpoint with the parameters as query items (none: no query).
  static platform::Url buildURL(Endpoint endpoint, const std::optional<TextParameters>& parameters);

  // GET: the merged parameters travel in the query.
  template <EmptyObjectRepresentable T>
  void networkRequest(Endpoint endpoint, std::optional<platform::Json> parameters, std::optional<Headers> headers,
                      std::function<void(Result<T>)> completion) {
    auto context = makeContext<T>(endpoint, platform::net::Method::Get, std::move(completion));
    platform::Json merged = mergedParameters(endpoint, parameters);
    context->url = buildURL(endpoint, textParameters(merged)).absoluteString();
    platform::Log::line(std::string(rawValue(endpoint)));
    context->callerParameters = std::move(parameters);
    context->headers = std::move(headers);
    sendRequest(context);
  }

  // POST: the merged parameters are the JSON body.
  template <EmptyObjectRepresentable T>
  void networkPostRequest(Endpoint endpoint, std::optional<platform::Json> parameters,
                          std::optional<Headers> headers, std::function<void(Result<T>)> completion) {
    auto context = makeContext<T>(endpoint, platform::net::Method::Post, std::move(completion));
    context->url = buildURL(endpoint, std::nullopt).absoluteString();
    context->requestParameters = mergedParameters(endpoint, parameters);
    context->callerParameters = std::move(parameters);
    context->headers = std::move(headers);
    sendRequest(context);
  }

  // Defaults for the API's two hosts, then the caller's entries over them.
  static platform::Json mergedParameters(Endpoint endpoint, const std::optional<platform::Json>& parameters);
  // All texts, or nothing when any value is not text.
  static std::optional<TextParameters> textParameters(const platform::Json& parameters);

  void sendRequest(const std::shared_ptr<RequestContext>& context);
  void handleResponse(const platform::net::DataResponse& response, const std::shared_ptr<RequestContext>& context);

  // Downloads an update package into the Application Support folder under
  // its sanitised name; a status outside 200…299 fails. Returns the id.
  std::string download(Endpoint endpoint, DownloadProgressHandler progress, DownloadCompletion completion);
  // Running downloads by id.
  const std::map<std::string, platform::net::TaskId>& downloadRequests() const { return downloadRequests_; }
  // Stops a running download; its completion then reports the cancel.
  bool cancelDownload(const std::string& id);
  // ceil(elapsed × (1 − fraction) ÷ fraction); infinite or NaN at fraction 0.
  static double remainingTime(double elapsed, double fraction);
  // A file name safe to create in a folder: the base name without control
  // characters; empty when nothing usable is left.
  static std::string sanitisedFileName(const std::string& name);

  // Reachability: the manager (nothing when none could be made), and the
  // handler that turns its statuses into the notification.
  platform::net::Reachability* reachablityManager() { return reachability_.get(); }
  bool startReachabilityListening();
  void handleReachabilityStatus(platform::net::ReachabilityStatus status);
  bool digestReachabilityListener = true;

  // The VPN SDK's status (2 connecting, 3 connected); installed by the
  // application's composition.
  void setVpnStatusProvider(std::function<int()> provider) { vpnStatusProvider_ = std::move(provider); }
  // Where the response time of each answer goes (host, path, milliseconds);
  // analytics event 25 unless replaced.
  using ResponseTimeRecorder = std::function<void(const std::string& host, const std::string& path, double ms)>;
  void setResponseTimeRecorder(ResponseTimeRecorder recorder) { responseTimeRecorder_ = std::move(recorder); }

  platform::net::Session& session() { return session_; }

 private:
  template <EmptyObjectRepresentable T>
  std::shared_ptr<RequestContext> makeContext(Endpoint endpoint, platform::net::Method method,
                                              std::function<void(Result<T>)> completion) {
    auto context = std::make_shared<RequestContext>();
    context->endpoint = endpoint;
    context->method = method;
    auto result = std::make_shared<std::optional<Result<T>>>();
    Host host = hostOf(endpoint);
    context->decode = [result, host](const platform::net::DataResponse& response) {
      *result = decodeResponse<T>(host, response);
      return (*result)->isSuccess();
    };
    context->complete = [result, completion = std::move(completion)] {
      if (completion && *result) completion(std::move(**result));
    };
    return context;
  }

  void recordResponseTime(const std::shared_ptr<RequestContext>& context, const platform::net::DataResponse& response);

  platform::net::Session& session_;
  std::unique_ptr<platform::net::Reachability> reachability_;
  std::map<std::string, platform::net::TaskId> downloadRequests_;
  std::function<int()> vpnStatusProvider_;
  ResponseTimeRecorder responseTimeRecorder_;
};

}  // namespace kestrova
