/*
 * Builds the service's URLs, sends each REST call through the shared session and hands its decoded
 * answer back; it also runs update downloads and turns reachability changes into a notification.
 * The header's request templates fill a RequestContext, and sendRequest turns it into a session
 * request. handleResponse then decodes the answer, may resend the same context to the next
 * domain-fronting URL, and finally completes it and records its response time. Downloads stay in
 * downloadRequests_ from their start until their completion.
 */
#include "app/api/Networking.hpp"

#include <cmath>

#include "app/api/AccessTokenInterceptor.hpp"
#include "app/api/DomainFronting.hpp"
#include "app/core/AppPreferences.hpp"
#include "app/core/BundleInfo.hpp"
#include "app/core/EventTracker.hpp"
#include "app/core/User.hpp"
#include "platform/foundation/Clock.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/RunLoop.hpp"

namespace kestrova {

using platform::Json;
using platform::net::DataResponse;
using platform::net::Method;
using platform::net::ReachabilityStatus;
using platform::Url;

// The instance is allocated once and never deleted, so it stays usable during static destruction.
Networking& Networking::shared() {
  static Networking* instance =
      new Networking(platform::net::Session::shared(), std::make_unique<platform::net::NetlinkRouteSource>());
  return *instance;
}

Networking::Networking(platform::net::Session& session, std::unique_ptr<platform::net::ReachabilitySource> source)
    : session_(session) {
  if (source) reachability_ = std::make_unique<platform::net::Reachability>(std::move(source));
}

Networking::~Networking() = default;

Url Networking::buildURL(Endpoint endpoint, const std::optional<TextParameters>& parameters) {
  std::string host = hostName(endpoint);
  platform::Log::line(std::string(caseName(endpoint)));
  std::string raw(rawValue(endpoint));
  // Only the token and receipt endpoints sit at the host's root; every other path gets the
  // /KestrovaVPN prefix.
  std::string path = (raw == "/auth/token" || raw == "/verifyReceipt") ? raw : "/KestrovaVPN" + raw;
  platform::Log::line(path);
  if (raw == "/refer-a-friend/customer_id") {
    std::string id = std::to_string(User().clientId());
    const std::string needle = "customer_id";
    // The search resumes past the inserted id, so its digits are never rescanned. Example: client
    // id 42 turns /KestrovaVPN/refer-a-friend/customer_id into /KestrovaVPN/refer-a-friend/42.
    for (auto pos = path.find(needle); pos != std::string::npos; pos = path.find(needle, pos + id.size())) {
      path.replace(pos, needle.size(), id);
    }
  }
  platform::Log::line(path);
  Url url = Url::make("https", host, path);
  if (parameters) {
    url.queryItems.emplace();
    for (const auto& [name, value] : *parameters) url.queryItems->push_back({name, value});
  }
  platform::Log::line(url.absoluteString());
  return url;
}

Json Networking::mergedParameters(Endpoint endpoint, const std::optional<Json>& parameters) {
  Host host = hostOf(endpoint);
  // Only the API and authentication hosts get the six device parameters. A caller key with the
  // same name overwrites a default, and parameters that are not a JSON object are dropped.
  Json merged = (host == Host::DialerGateway || host == Host::FusionAuth) ? defaultRequestParameters() : Json::object();
  if (parameters && parameters->is_object()) {
    for (const auto& [key, value] : parameters->items()) merged[key] = value;
  }
  return merged;
}

std::optional<Networking::TextParameters> Networking::textParameters(const Json& parameters) {
  TextParameters items;
  for (const auto& [key, value] : parameters.items()) {
    // A single non-text value (number, bool, object) discards the whole set, so a GET then goes
    // out with no query at all.
    if (!value.is_string()) return std::nullopt;
    items.emplace_back(key, value.get<std::string>());
  }
  return items;
}

void Networking::sendRequest(const std::shared_ptr<RequestContext>& context) {
  platform::net::Request request;
  request.method = context->method;
  request.url = context->url;
  if (context->endpoint == Endpoint::StorePlans) {
    // The app version is joined to the URL text with '&', and the unchanged URL is sent if the
    // joined text does not parse. Because context->url stays unsuffixed, a resend after fronting
    // appends the version only once.
    std::string text = context->url + "&version=" + shortVersionString();
    if (Url::parse(text)) request.url = text;
  }
  if (context->headers) {
    for (const auto& [name, value] : *context->headers) request.headers[name] = value;
  }
  if (context->method == Method::Post && context->requestParameters) {
    // The body is dumped compactly, with invalid UTF-8 replaced instead of throwing; a
    // Content-Type the caller supplied is kept.
    std::string body = context->requestParameters->dump(-1, ' ', false, Json::error_handler_t::replace);
    request.body.assign(body.begin(), body.end());
    if (!request.headers.count("Content-Type")) request.headers["Content-Type"] = "application/json";
  }
  // Each request gets its own interceptor for the endpoint's token scope. The callback's
  // shared_ptr keeps the context alive until its answer is handled.
  auto interceptor = std::make_shared<AccessTokenInterceptor>(scopeOf(context->endpoint), AppPreferences(), session_);
  session_.request(
      std::move(request), [this, context](DataResponse response) { handleResponse(response, context); }, interceptor);
}

void Networking::handleResponse(const DataResponse& response, const std::shared_ptr<RequestContext>& context) {
  bool succeeded = context->decode(response);
  long status = response.response ? response.response->statusCode : 0;
  // A failed decode moves to another front only when the status is not 200, 400 or 401; a missing
  // response counts as status 0 and is retried. Completion and timing happen once, for the last
  // answer.
  if (!succeeded && status != 200 && status != 400 && status != 401) {
    auto& fronting = DomainFronting::shared();
    if (fronting.domainData) {
      AppPreferences preferences;
      if (auto next = fronting.domainData->nextURL(context->url, preferences)) {
        context->url = next->absoluteString();
        sendRequest(context);
        return;
      }
    }
  }
  context->complete();
  recordResponseTime(context, response);
}

void Networking::recordResponseTime(const std::shared_ptr<RequestContext>& context, const DataResponse& response) {
  // Seconds from the metrics become milliseconds (0.25 s gives 250); without metrics the time is
  // recorded as 0.
  double milliseconds = response.metrics ? response.metrics->duration * 1000.0 : 0.0;
  std::string host = hostName(context->endpoint);
  std::string path(rawValue(context->endpoint));
  if (responseTimeRecorder_) {
    responseTimeRecorder_(host, path, milliseconds);
    return;
  }
  makeEventTracker()->track(EventTracker::Event::appApiResponseTime,
                            EventTracker::Properties{{"host", host}, {"path", path}, {"response_time", milliseconds}});
}

double Networking::remainingTime(double elapsed, double fraction) {
  // Example: 10 s elapsed at 0.4 done gives ceil(10 × 0.6 ÷ 0.4) = 15 s remaining.
  return std::ceil(elapsed * (1.0 - fraction) / fraction);
}

std::string Networking::sanitisedFileName(const std::string& name) {
  std::string base = name;
  // Only the part after the last slash or backslash is kept. Control bytes go, bytes from 0x80 up
  // stay, and only spaces are trimmed. Example: "a/ report.pdf " gives "report.pdf".
  if (auto slash = base.find_last_of("/\\"); slash != std::string::npos) base = base.substr(slash + 1);
  std::string clean;
  for (unsigned char c : base) {
    if (c >= 0x20 && c != 0x7f) clean += static_cast<char>(c);
  }
  while (!clean.empty() && clean.front() == ' ') clean.erase(clean.begin());
  while (!clean.empty() && clean.back() == ' ') clean.pop_back();
  if (clean.empty() || clean == "." || clean == "..") return {};
  return clean;
}

std::string Networking::download(Endpoint endpoint, DownloadProgressHandler progress, DownloadCompletion completion) {
  Url url = Url::make("https", assetBucketHost(), std::string(rawValue(endpoint)));
  double start = platform::currentAbsoluteTime();
  std::filesystem::path folder = applicationSupportURL();
  std::string fallbackName = sanitisedFileName(url.lastPathComponent());
  // The server's suggested filename is tried first, then the URL's last path component, then
  // "download".
  auto destination = [folder, fallbackName](const platform::net::Response& response) {
    std::string name = sanitisedFileName(response.suggestedFilename().value_or(""));
    if (name.empty()) name = fallbackName.empty() ? "download" : fallbackName;
    return folder / name;
  };
  auto onProgress = [progress, start](const platform::net::DownloadProgress& p) {
    double elapsed = platform::currentAbsoluteTime() - start;
    if (progress) progress(p, remainingTime(elapsed, p.fractionCompleted()));
  };
  // The id is filled in once the session returns it; the completion reads it through the shared
  // pointer to drop its entry.
  auto id = std::make_shared<std::string>();
  auto onComplete = [this, id, completion](platform::net::DownloadResponse response) {
    downloadRequests_.erase(*id);
    DownloadResult result;
    // An error from the session wins. A finished transfer without a file is reported as code -1001
    // in the KestrovaError domain.
    if (response.error) {
      result.error = *response.error;
    } else if (!response.fileURL) {
      result.error = ApiError::make(kKestrovaErrorDomain, -1001, "Unknown Error");
    } else {
      result.fileURL = response.fileURL;
    }
    if (completion) completion(std::move(result));
  };
  *id = session_.download(platform::net::Request::get(url), destination, onProgress, onComplete);
  downloadRequests_[*id] = *id;
  return *id;
}

bool Networking::cancelDownload(const std::string& id) {
  auto it = downloadRequests_.find(id);
  // Unknown or finished ids return false; the entry itself is removed by the download's
  // completion, not here.
  if (it == downloadRequests_.end()) return false;
  session_.cancel(it->second);
  return true;
}

bool Networking::startReachabilityListening() {
  if (!reachability_) return false;
  return reachability_->startListening(platform::RunLoop::main(),
                                       [this](ReachabilityStatus status) { handleReachabilityStatus(status); });
}

void Networking::handleReachabilityStatus(ReachabilityStatus status) {
  auto& center = platform::NotificationCenter::defaultCenter();
  // digestReachabilityListener starts true, so the first reachable report posts nothing and clears
  // it. A reachable status is also swallowed while the VPN status provider returns 3; no provider
  // counts as 0.
  if (status == ReachabilityStatus::Reachable) {
    if (digestReachabilityListener) {
      digestReachabilityListener = false;
      return;
    }
    int vpnStatus = vpnStatusProvider_ ? vpnStatusProvider_() : 0;
    if (vpnStatus == 3) {
      digestReachabilityListener = false;
      return;
    }
    center.post(kNetworkReachabilityChangedNotification, Json{{"reachable", true}});
    return;
  }
  center.post(kNetworkReachabilityChangedNotification, Json{{"reachable", false}});
}

}  // namespace kestrova
