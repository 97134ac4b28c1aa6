#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Json.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/Url.hpp"

namespace platform::net {

// Transport error codes, the values the application's messages know.
namespace ErrorCode {
inline constexpr long Unknown = -1;
inline constexpr long Cancelled = -999;
inline constexpr long BadURL = -1000;
inline constexpr long TimedOut = -1001;
inline constexpr long CannotFindHost = -1003;
inline constexpr long CannotConnectToHost = -1004;
inline constexpr long NetworkConnectionLost = -1005;
inline constexpr long NotConnectedToInternet = -1009;
inline constexpr long BadServerResponse = -1011;
inline constexpr long CannotWriteToFile = -3003;
inline constexpr long SecureConnectionFailed = -1200;
inline constexpr long ServerCertificateUntrusted = -1202;
// The status code was outside the accepted range (validation).
inline constexpr long UnacceptableStatusCode = -1011;
}  // namespace ErrorCode

// The transport's error domain.
inline constexpr const char* kNetworkErrorDomain = "NetworkError";

// An error object: domain + code + a message for people, optionally the
// error underneath. Copied freely; never thrown.
struct Error {
  std::string domain;
  long code = 0;
  std::string description;
  std::shared_ptr<const Error> underlying;

  static Error make(std::string domain, long code, std::string description,
                    std::optional<Error> underlying = std::nullopt);
};

// Header names compare case-insensitively.
struct HeaderLess {
  bool operator()(const std::string& a, const std::string& b) const;
};
using Headers = std::map<std::string, std::string, HeaderLess>;

enum class Method { Get, Post };

struct Request {
  Method method = Method::Get;
  std::string url;
  Headers headers;
  Bytes body;
  // Seconds; 0 keeps the session's default.
  double timeout = 0;

  static Request get(const Url& url, Headers headers = {});
  // POST with `body` written as JSON and "Content-Type: application/json".
  static Request postJson(const Url& url, const Json& body, Headers headers = {});
};

// Per-request metrics measured by the transport (wall time).
struct Metrics {
  double duration = 0;  // seconds from start to the last byte
};

struct Response {
  long statusCode = 0;
  Headers headers;
  std::string url;  // the URL that answered

  // The file name from Content-Disposition ("filename=..."), if any.
  std::optional<std::string> suggestedFilename() const;
};

// The outcome of a data request: the response if any arrived, its body
// (possibly empty), and the error when the transfer or validation failed.
struct DataResponse {
  Request request;
  std::optional<Response> response;
  Bytes data;
  std::optional<Error> error;
  std::optional<Metrics> metrics;

  bool succeeded() const { return !error.has_value(); }
};

enum class RetryDecision { DoNotRetry, Retry };

// Adapts a request before it is sent (on the thread that starts it) and
// decides on a retry after a failure (on the completion loop).
class Interceptor {
 public:
  virtual ~Interceptor() = default;
  virtual void adapt(Request& request) {}
  // `decide` must be called exactly once, from any thread, now or later.
  virtual void retry(const Request& request, const DataResponse& failure,
                     std::function<void(RetryDecision)> decide) {
    decide(RetryDecision::DoNotRetry);
  }
};

// Which statuses count as success; a failed validation is an error with
// code ErrorCode::UnacceptableStatusCode and the response kept.
struct Validation {
  bool enabled = true;
  long minimum = 200;
  long maximum = 299;
  static Validation none() { return Validation{false}; }
};

struct DownloadProgress {
  std::int64_t completed = 0;
  std::int64_t total = -1;  // -1 when the server did not say
  double fractionCompleted() const;
};

struct DownloadResponse {
  Request request;
  std::optional<Response> response;
  std::optional<std::filesystem::path> fileURL;
  std::optional<Error> error;
  std::optional<Metrics> metrics;
};

using TaskId = std::string;  // upper-case UUID text

// Chooses the final place of a downloaded file from the response; called on
// the main run loop once the transfer succeeded.
using DownloadDestination = std::function<std::filesystem::path(const Response&)>;

struct SessionConfiguration {
  // Extra certificate authority trusted beside the system store. Unset: the
  // one named by the main bundle's Info.json "Trusted CA Certificate", if any.
  std::optional<std::filesystem::path> caFile;
  double timeout = 60;
  // Where completions run; RunLoop::main() at the time of the request when unset.
  RunLoop* completionLoop = nullptr;
  // Where downloads are written until they are moved into place; the
  // system's temporary folder when unset.
  std::optional<std::filesystem::path> temporaryDirectory;
};

// HTTP(S) over libcurl's multi interface on one worker thread. Requests may be
// started from any thread; every callback runs on the completion loop.
class Session {
 public:
  using DataCompletion = std::function<void(DataResponse)>;
  using ProgressHandler = std::function<void(const DownloadProgress&)>;
  using DownloadCompletion = std::function<void(DownloadResponse)>;

  explicit Session(SessionConfiguration configuration = {});
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The process-wide session.
  static Session& shared();

  // Adapts (interceptor), sends, validates, and completes once. After a
  // failure the interceptor decides whether to send again.
  TaskId request(Request request, DataCompletion completion,
                 std::shared_ptr<Interceptor> interceptor = nullptr,
                 Validation validation = {});

  // GET with query items; POST with a JSON body.
  TaskId get(const Url& url, DataCompletion completion, Headers headers = {});
  TaskId postJson(const Url& url, const Json& body, DataCompletion completion,
                  Headers headers = {});

  // Streams the body to a temporary file, then moves it to the destination.
  // A failure, a cancel or a failed validation leaves no file behind.
  TaskId download(Request request, DownloadDestination destination, ProgressHandler progress,
                  DownloadCompletion completion, Validation validation = {});

  // Stops a running request or download; its completion gets ErrorCode::Cancelled.
  void cancel(const TaskId& id);

  const SessionConfiguration& configuration() const;

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

// Maps a libcurl result (and the OS errno it saw) to an error of kNetworkErrorDomain.
Error transportError(int curlCode, long osErrno, const std::string& curlMessage);

}  // namespace platform::net
