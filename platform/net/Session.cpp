/*
 * An HTTP client built on libcurl's multi interface, with one worker thread in Impl driving every
 * transfer. Callers build a Transfer with a finished callback and submit it, or queue a cancel,
 * under Impl's mutex, then wake the worker with curl_multi_wakeup. The worker swaps those queues
 * out, starts or cancels transfers, performs the I/O, and calls finish. finish releases the curl
 * resources and invokes the callback on the worker thread. The callbacks post results to a run
 * loop. There, data requests may be retried through an Interceptor, and downloads are moved from a
 * part file to their destination.
 */
#include "platform/net/Session.hpp"

#include <curl/curl.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>
#include <unordered_map>

#include "platform/foundation/Bundle.hpp"

namespace platform::net {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Small value helpers

Error Error::make(std::string domain, long code, std::string description,
                  std::optional<Error> underlying) {
  // The underlying error is moved into a shared const Error, so copies of an Error share one
  // chain.
  Error error{std::move(domain), code, std::move(description), nullptr};
  if (underlying) error.underlying = std::make_shared<const Error>(std::move(*underlying));
  return error;
}

bool HeaderLess::operator()(const std::string& a, const std::string& b) const {
  // Characters are compared after tolower, so "Accept" and "accept" compare equal and a shorter
  // prefix sorts first.
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) <
           std::tolower(static_cast<unsigned char>(y));
  });
}

Request Request::get(const Url& url, Headers headers) {
  Request request;
  request.url = url.absoluteString();
  request.headers = std::move(headers);
  return request;
}

Request Request::postJson(const Url& url, const Json& body, Headers headers) {
  Request request;
  request.method = Method::Post;
  request.url = url.absoluteString();
  request.headers = std::move(headers);
  if (!request.headers.count("Content-Type")) request.headers["Content-Type"] = "application/json";
  // dump(-1) writes compact JSON. error_handler_t::replace turns invalid UTF-8 into U+FFFD instead
  // of throwing.
  std::string text = body.dump(-1, ' ', false, Json::error_handler_t::replace);
  request.body.assign(text.begin(), text.end());
  return request;
}

std::optional<std::string> Response::suggestedFilename() const {
  auto it = headers.find("Content-Disposition");
  if (it == headers.end()) return std::nullopt;
  const std::string& value = it->second;
  std::string lower = value;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  // The search runs on a lowercase copy so "FILENAME=" also matches, but the name is cut from
  // value to keep its case. 9 is the length of "filename=". For example, attachment;
  // filename="Report.pdf" gives Report.pdf.
  auto pos = lower.find("filename=");
  if (pos == std::string::npos) return std::nullopt;
  std::string name = value.substr(pos + 9);
  if (!name.empty() && name.front() == '"') {
    auto end = name.find('"', 1);
    // When there is no closing quote, the rest of the value is taken.
    name = name.substr(1, end == std::string::npos ? std::string::npos : end - 1);
  } else {
    auto end = name.find(';');
    // An unquoted name ends at the next ';' and has trailing whitespace trimmed. For example,
    // filename=a.txt ; size=3 gives a.txt.
    if (end != std::string::npos) name.resize(end);
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) name.pop_back();
  }
  if (name.empty()) return std::nullopt;
  return name;
}

double DownloadProgress::fractionCompleted() const {
  // A zero total counts as complete (1.0). A negative total, such as the -1 that onProgress
  // reports for an unknown size, gives 0.0. For example, 250 of 1000 gives 0.25.
  if (total <= 0) return total == 0 ? 1.0 : 0.0;
  return static_cast<double>(completed) / static_cast<double>(total);
}

Error transportError(int curlCode, long osErrno, const std::string& curlMessage) {
  // libcurl's detailed error buffer is preferred, with the generic text for the code as the
  // fallback.
  std::string text = curlMessage.empty() ? curl_easy_strerror(static_cast<CURLcode>(curlCode))
                                         : curlMessage;
  auto make = [&](long code) { return Error::make(kNetworkErrorDomain, code, text); };
  switch (static_cast<CURLcode>(curlCode)) {
    case CURLE_OPERATION_TIMEDOUT:
      return make(ErrorCode::TimedOut);
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      // osErrno separates a machine with no network from a name that does not exist: ENETUNREACH
      // maps to NotConnectedToInternet.
      return make(osErrno == ENETUNREACH ? ErrorCode::NotConnectedToInternet
                                         : ErrorCode::CannotFindHost);
    case CURLE_COULDNT_CONNECT:
      if (osErrno == ENETUNREACH || osErrno == ENETDOWN) {
        return make(ErrorCode::NotConnectedToInternet);
      }
      return make(ErrorCode::CannotConnectToHost);
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
      return make(ErrorCode::ServerCertificateUntrusted);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_INITFAILED:
      return make(ErrorCode::SecureConnectionFailed);
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      return make(ErrorCode::NetworkConnectionLost);
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return make(ErrorCode::BadURL);
    case CURLE_WRITE_ERROR:
      return make(ErrorCode::CannotWriteToFile);
    case CURLE_ABORTED_BY_CALLBACK:
      return make(ErrorCode::Cancelled);
    default:
      return make(ErrorCode::Unknown);
  }
}

namespace {

// Builds a random version-4 UUID string in uppercase hex from two 64-bit draws. The shared
// generator is locked so concurrent callers do not race on it.
std::string makeTaskId() {
  static std::mutex mutex;
  static std::mt19937_64 generator{std::random_device{}()};
  std::uint64_t a, b;
  {
    std::lock_guard lock(mutex);
    a = generator();
    b = generator();
  }
  // The version nibble in a is forced to 4, and the top two bits of b are forced to the variant
  // pattern 10.
  a = (a & 0xFFFFFFFFFFFF0FFFull) | 0x4000ull;           // version 4
  b = (b & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;  // variant
  char text[40];
  // The fields are 8, 4, 4, 4 and 12 hex digits. The 40-byte buffer holds those 36 characters plus
  // the terminator.
  std::snprintf(text, sizeof text, "%08X-%04X-%04X-%04X-%012llX",
                static_cast<unsigned>(a >> 32), static_cast<unsigned>((a >> 16) & 0xFFFF),
                static_cast<unsigned>(a & 0xFFFF), static_cast<unsigned>(b >> 48),
                static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFull));
  return text;
}

// Loaded CA certificates by path, kept for the process.
X509* loadCertificate(const fs::path& path) {
  static std::mutex mutex;
  // A failed load is cached as null too, so a missing or unreadable file is not tried again.
  static std::map<fs::path, X509*> cache;
  std::lock_guard lock(mutex);
  auto it = cache.find(path);
  if (it != cache.end()) return it->second;
  X509* cert = nullptr;
  if (FILE* file = std::fopen(path.c_str(), "r")) {
    cert = PEM_read_X509(file, nullptr, nullptr, nullptr);
    std::fclose(file);
  }
  cache[path] = cert;
  return cert;
}

CURLcode addTrustedCA(CURL*, void* sslContext, void* userData) {
  auto* cert = static_cast<X509*>(userData);
  // libcurl calls this while it sets up the TLS context. It adds the cached certificate to that
  // context's store, and returning CURLE_OK lets the handshake continue.
  if (cert) X509_STORE_add_cert(SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext)), cert);
  return CURLE_OK;
}

std::once_flag curlInitOnce;

}  // namespace

// ---------------------------------------------------------------------------
// The worker

struct Transfer {
  TaskId id;
  Request request;
  RunLoop* loop = nullptr;
  // The easy handle is created in begin and cleaned up by finish or by the shutdown loop in run.
  CURL* easy = nullptr;
  curl_slist* headerList = nullptr;
  std::optional<fs::path> caFile;
  // libcurl writes its detailed message here, so this buffer must live as long as easy does.
  char errorBuffer[CURL_ERROR_SIZE] = {0};

  Response response;
  // Holds the body of a data request; downloads write to file instead.
  Bytes data;

  // Downloads stream to a part file.
  bool isDownload = false;
  fs::path partFile;
  std::FILE* file = nullptr;
  Session::ProgressHandler progress;
  std::chrono::steady_clock::time_point lastProgress{};
  // Starts at -1 so the first progress callback, with now = 0, is not skipped as a repeat.
  std::int64_t lastReported = -1;

  // finish calls this once, on the worker thread, with the error if there is one. It builds the
  // result and posts it to the loop.
  std::function<void(Transfer&, std::optional<Error>)> finished;
  // Set when the transfer ends by cancel, so sendAttempt hands it to the completion without asking
  // the interceptor to retry.
  bool cancelled = false;
};

struct Session::Impl {
  SessionConfiguration configuration;
  std::mutex mutex;
  std::deque<std::shared_ptr<Transfer>> incoming;
  std::vector<TaskId> cancels;
  std::unordered_map<TaskId, std::shared_ptr<Transfer>> running;  // worker thread only
  // Ids known to the session from start to completion, for cancel before start.
  bool stopping = false;
  CURLM* multi = nullptr;
  std::thread worker;

  // call_once guards curl_global_init across every Session. The worker starts only after multi
  // exists.
  void start() {
    std::call_once(curlInitOnce, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    multi = curl_multi_init();
    worker = std::thread([this] { run(); });
  }

  void stop() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    // The wakeup breaks curl_multi_poll so run() sees stopping now rather than after up to 1000
    // ms. Cleanup follows the join, so the worker never uses a freed multi handle.
    curl_multi_wakeup(multi);
    if (worker.joinable()) worker.join();
    curl_multi_cleanup(multi);
  }

  void submit(std::shared_ptr<Transfer> transfer) {
    {
      std::lock_guard lock(mutex);
      incoming.push_back(std::move(transfer));
    }
    // The wakeup breaks the worker out of curl_multi_poll, so the new transfer starts without
    // waiting for the poll timeout.
    curl_multi_wakeup(multi);
  }

  void cancel(const TaskId& id) {
    {
      std::lock_guard lock(mutex);
      // The worker matches cancels by id. An id that is found neither among the transfers taken in
      // the same pass nor in running is ignored.
      cancels.push_back(id);
    }
    curl_multi_wakeup(multi);
  }

  // libcurl calls this for every header line, status lines included, with the line ending still
  // attached.
  static std::size_t onHeader(char* buffer, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    std::string line(buffer, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.rfind("HTTP/", 0) == 0) {
      // A new status line (redirect, 100-continue): start the headers afresh.
      transfer->response.headers.clear();
    } else if (auto colon = line.find(':'); colon != std::string::npos) {
      std::string value = line.substr(colon + 1);
      value.erase(0, value.find_first_not_of(" \t"));
      // When a header repeats, only its last value is kept.
      transfer->response.headers[line.substr(0, colon)] = value;
    }
    return size * count;
  }

  static std::size_t onData(char* buffer, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    std::size_t bytes = size * count;
    if (transfer->isDownload) {
      // Returning fewer bytes than given makes libcurl stop with CURLE_WRITE_ERROR, which
      // transportError reports as CannotWriteToFile. A short fwrite has the same effect.
      if (!transfer->file) return 0;
      return std::fwrite(buffer, 1, bytes, transfer->file);
    }
    transfer->data.insert(transfer->data.end(), buffer, buffer + bytes);
    return bytes;
  }

  // Always returns 0, so progress reporting never aborts a transfer. total and now are the
  // download counts.
  static int onProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* transfer = static_cast<Transfer*>(user);
    if (!transfer->progress || now == transfer->lastReported) return 0;
    auto clock = std::chrono::steady_clock::now();
    bool done = total > 0 && now >= total;
    // Throttled so a fast transfer does not flood the main loop.
    if (!done && clock - transfer->lastProgress < std::chrono::milliseconds(50)) return 0;
    transfer->lastProgress = clock;
    transfer->lastReported = now;
    // A total of 0 from libcurl means the size is unknown and is reported as -1.
    DownloadProgress progress{now, total > 0 ? total : -1};
    auto handler = transfer->progress;
    // The handler is copied into the posted task, which holds no reference to the Transfer.
    transfer->loop->post([handler, progress] { handler(progress); });
    return 0;
  }

  void begin(const std::shared_ptr<Transfer>& transfer) {
    CURL* easy = curl_easy_init();
    transfer->easy = easy;
    const Request& request = transfer->request;
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    // NOSIGNAL keeps libcurl from using signals for its timeouts, which matters because transfers
    // run on a worker thread.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Only http and https are allowed, including after redirects, and at most 10 redirects are
    // followed.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    // A per-request timeout above zero overrides the session's. Both are in seconds, so 2.5
    // becomes 2500 ms.
    double timeout = request.timeout > 0 ? request.timeout : configuration.timeout;
    if (!transfer->isDownload) {
      curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout * 1000));
    } else {
      // A download may take long; give up only when it stalls.
      curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout * 1000));
      curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
      // The transfer is aborted when fewer than 1 byte per second arrives for the timeout, which
      // is at least 1 second. For example, a timeout of 0.3 gives 1 s.
      curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::max(1.0, timeout)));
    }
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Impl::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::onData);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    // PRIVATE lets run() map a finished easy handle back to its Transfer.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
    if (transfer->progress) {
      curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
      curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Impl::onProgress);
      curl_easy_setopt(easy, CURLOPT_XFERINFODATA, transfer.get());
    }
    if (request.method == Method::Post) {
      curl_easy_setopt(easy, CURLOPT_POST, 1L);
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(request.body.size()));
      // POSTFIELDS points into transfer->request.body without copying it, and that body lives as
      // long as the Transfer.
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
    } else {
      curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
    bool hasAccept = request.headers.count("Accept") > 0;
    for (const auto& [name, value] : request.headers) {
      // An empty value is sent as "Name;", which is libcurl's form for a header with no value.
      std::string line = value.empty() ? name + ";" : name + ": " + value;
      transfer->headerList = curl_slist_append(transfer->headerList, line.c_str());
    }
    // libcurl would add "Expect: 100-continue" to larger bodies; the service never needs it.
    transfer->headerList = curl_slist_append(transfer->headerList, "Expect:");
    if (!hasAccept) transfer->headerList = curl_slist_append(transfer->headerList, "Accept: */*");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headerList);
    if (transfer->caFile) {
      // When the CA file cannot be read, the default trust store is used unchanged and the request
      // still runs.
      if (X509* cert = loadCertificate(*transfer->caFile)) {
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &addTrustedCA);
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, cert);
      }
    }
    if (transfer->isDownload) {
      transfer->file = std::fopen(transfer->partFile.c_str(), "wb");
      // This finish runs before the handle is added to multi. running has no entry yet, so finish
      // skips the remove and only cleans up the handle.
      if (!transfer->file) {
        finish(transfer, Error::make(kNetworkErrorDomain, ErrorCode::CannotWriteToFile,
                                     "Cannot create the download file"));
        return;
      }
    }
    // The transfer must be in running before multi can report it done; otherwise run() would skip
    // its message.
    running[transfer->id] = transfer;
    curl_multi_add_handle(multi, easy);
  }

  void finish(const std::shared_ptr<Transfer>& transfer, std::optional<Error> error) {
    if (transfer->easy) {
      // A handle is removed only if it was added to multi. On begin's early failure path it never
      // was.
      if (running.count(transfer->id)) curl_multi_remove_handle(multi, transfer->easy);
      long status = 0;
      // The status and the final URL after redirects are read before cleanup frees the handle. The
      // status stays 0 when no response arrived.
      curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
      transfer->response.statusCode = status;
      char* url = nullptr;
      curl_easy_getinfo(transfer->easy, CURLINFO_EFFECTIVE_URL, &url);
      if (url) transfer->response.url = url;
      curl_easy_cleanup(transfer->easy);
      transfer->easy = nullptr;
    }
    if (transfer->headerList) curl_slist_free_all(transfer->headerList);
    transfer->headerList = nullptr;
    if (transfer->file) std::fclose(transfer->file);
    transfer->file = nullptr;
    running.erase(transfer->id);
    // The callback runs on the worker thread after all curl resources and the file are released.
    transfer->finished(*transfer, std::move(error));
  }

  void run() {
    for (;;) {
      // The queues are swapped out under the lock, so begin, finish and the curl calls run without
      // holding it.
      std::deque<std::shared_ptr<Transfer>> toStart;
      std::vector<TaskId> toCancel;
      {
        std::lock_guard lock(mutex);
        if (stopping) break;
        toStart.swap(incoming);
        toCancel.swap(cancels);
      }
      for (auto& transfer : toStart) {
        // A cancel that arrives in the same pass as its transfer ends it as Cancelled before any
        // easy handle exists. easy is null, so finish skips the curl steps.
        if (std::find(toCancel.begin(), toCancel.end(), transfer->id) != toCancel.end()) {
          transfer->cancelled = true;
          finish(transfer, Error::make(kNetworkErrorDomain, ErrorCode::Cancelled, "cancelled"));
          continue;
        }
        begin(transfer);
      }
      for (const auto& id : toCancel) {
        auto it = running.find(id);
        // Ids of transfers that have already finished are ignored.
        if (it == running.end()) continue;
        auto transfer = it->second;
        transfer->cancelled = true;
        finish(transfer, Error::make(kNetworkErrorDomain, ErrorCode::Cancelled, "cancelled"));
      }
      int active = 0;
      // Drives all transfers without blocking. onHeader, onData and onProgress run inside this
      // call on the worker thread.
      curl_multi_perform(multi, &active);
      while (CURLMsg* message = curl_multi_info_read(multi, &active)) {
        if (message->msg != CURLMSG_DONE) continue;
        Transfer* raw = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &raw);
        if (!raw) continue;
        auto it = running.find(raw->id);
        // A transfer already ended by a cancel in this pass is gone from running and is skipped.
        if (it == running.end()) continue;
        auto transfer = it->second;
        CURLcode code = message->data.result;
        std::optional<Error> error;
        if (code != CURLE_OK) {
          long osErrno = 0;
          curl_easy_getinfo(transfer->easy, CURLINFO_OS_ERRNO, &osErrno);
          // The OS errno lets transportError tell a missing network apart from a failed connect.
          error = transportError(code, osErrno, transfer->errorBuffer);
        }
        finish(transfer, std::move(error));
      }
      // Sleeps until there is socket activity, a wakeup from submit, cancel or stop, or 1000 ms
      // have passed.
      curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // Shutting down: drop what is left without calling back.
    for (auto& [id, transfer] : running) {
      // The part files of unfinished downloads are also deleted here.
      curl_multi_remove_handle(multi, transfer->easy);
      curl_easy_cleanup(transfer->easy);
      if (transfer->headerList) curl_slist_free_all(transfer->headerList);
      if (transfer->file) {
        std::fclose(transfer->file);
        std::error_code ignored;
        fs::remove(transfer->partFile, ignored);
      }
    }
    running.clear();
  }

  std::optional<fs::path> caFile() const {
    // The session's own CA file wins. Otherwise the main bundle's "Trusted CA Certificate" string
    // is used when it is not empty.
    if (configuration.caFile) return configuration.caFile;
    auto value = Bundle::main().infoValue("Trusted CA Certificate");
    if (value && value->is_string() && !value->get<std::string>().empty()) {
      return fs::path(value->get<std::string>());
    }
    return std::nullopt;
  }

  RunLoop* loop() const {
    // Completions go to the configured loop, or else to the main run loop.
    return configuration.completionLoop ? configuration.completionLoop : &RunLoop::main();
  }
};

namespace {

std::optional<Error> validate(const Validation& validation, const Response& response) {
  if (!validation.enabled) return std::nullopt;
  // The range is inclusive. For example, with minimum 200 and maximum 299, 204 passes and 304
  // fails.
  if (response.statusCode >= validation.minimum && response.statusCode <= validation.maximum) {
    return std::nullopt;
  }
  return Error::make(kNetworkErrorDomain, ErrorCode::UnacceptableStatusCode,
                     "Response status code was unacceptable: " +
                         std::to_string(response.statusCode) + ".");
}

Metrics metricsOf(const std::chrono::steady_clock::time_point& start) {
  // Seconds from the attempt's start to its finish, measured on the worker thread.
  std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return Metrics{elapsed.count()};
}

}  // namespace

// ---------------------------------------------------------------------------
// Session

Session::Session(SessionConfiguration configuration) : impl_(std::make_shared<Impl>()) {
  impl_->configuration = std::move(configuration);
  impl_->start();
}

Session::~Session() { impl_->stop(); }

Session& Session::shared() {
  // The session is allocated and never deleted, so its destructor, which joins the worker, never
  // runs at exit.
  static Session* session = new Session();  // lives for the process
  return *session;
}

const SessionConfiguration& Session::configuration() const { return impl_->configuration; }

namespace {

// One attempt of a data request; a retry makes a new attempt with the same id.
void sendAttempt(std::weak_ptr<Session::Impl> weakImpl, TaskId id, Request request,
                 Session::DataCompletion completion, std::shared_ptr<Interceptor> interceptor,
                 Validation validation) {
  // The Impl is held weakly. An attempt made after the Session is destroyed does nothing, and its
  // completion is not called.
  auto impl = weakImpl.lock();
  if (!impl) return;
  // The unadapted request is kept so each retry adapts it afresh rather than adapting an already
  // adapted request.
  Request original = request;
  if (interceptor) interceptor->adapt(request);
  auto transfer = std::make_shared<Transfer>();
  transfer->id = id;
  transfer->request = request;
  transfer->loop = impl->loop();
  transfer->caFile = impl->caFile();
  auto start = std::chrono::steady_clock::now();
  RunLoop* loop = transfer->loop;
  transfer->finished = [=](Transfer& done, std::optional<Error> error) {
    DataResponse result;
    result.request = done.request;
    result.data = std::move(done.data);
    result.metrics = metricsOf(start);
    // A response is attached when there was no error or the server sent a status. A transport
    // error before any status leaves it empty.
    if (!error || done.response.statusCode > 0) result.response = done.response;
    // Status validation runs only when the transport succeeded. Its error then counts like any
    // other for the retry decision.
    if (!error && result.response) error = validate(validation, *result.response);
    result.error = std::move(error);
    bool cancelled = done.cancelled;
    loop->post([=, result = std::move(result)]() mutable {
      // A success, a missing interceptor, or a cancel goes straight to the completion. Otherwise
      // the interceptor decides whether to retry.
      if (!result.error || !interceptor || cancelled) {
        completion(std::move(result));
        return;
      }
      // The result sits in a shared_ptr so the copyable retry callback can still move it out once.
      auto shared = std::make_shared<DataResponse>(std::move(result));
      interceptor->retry(original, *shared, [=](RetryDecision decision) {
        // The decision is posted back to the loop, so the next attempt or the completion runs
        // there whichever thread the interceptor answers on.
        loop->post([=] {
          if (decision == RetryDecision::Retry) {
            // A retry reuses the same id, so a cancel with the returned id still reaches the new
            // attempt.
            sendAttempt(weakImpl, id, original, completion, interceptor, validation);
          } else {
            completion(std::move(*shared));
          }
        });
      });
    });
  };
  impl->submit(transfer);
}

}  // namespace

TaskId Session::request(Request request, DataCompletion completion,
                        std::shared_ptr<Interceptor> interceptor, Validation validation) {
  // The id is returned as soon as the transfer is queued, so the caller can cancel right away.
  TaskId id = makeTaskId();
  sendAttempt(impl_, id, std::move(request), std::move(completion), std::move(interceptor),
              validation);
  return id;
}

TaskId Session::get(const Url& url, DataCompletion completion, Headers headers) {
  return request(Request::get(url, std::move(headers)), std::move(completion));
}

TaskId Session::postJson(const Url& url, const Json& body, DataCompletion completion,
                         Headers headers) {
  return request(Request::postJson(url, body, std::move(headers)), std::move(completion));
}

TaskId Session::download(Request request, DownloadDestination destination,
                         ProgressHandler progress, DownloadCompletion completion,
                         Validation validation) {
  TaskId id = makeTaskId();
  auto transfer = std::make_shared<Transfer>();
  transfer->id = id;
  transfer->request = request;
  transfer->loop = impl_->loop();
  transfer->caFile = impl_->caFile();
  transfer->isDownload = true;
  transfer->progress = std::move(progress);
  fs::path folder = impl_->configuration.temporaryDirectory.value_or(fs::temp_directory_path());
  // The part file goes in the configured temporary directory or the system one. Its name includes
  // the task id, so concurrent downloads do not collide.
  transfer->partFile = folder / ("kestrova-download-" + id + ".part");
  auto start = std::chrono::steady_clock::now();
  transfer->finished = [=](Transfer& done, std::optional<Error> error) {
    DownloadResponse result;
    result.request = done.request;
    result.metrics = metricsOf(start);
    if (!error || done.response.statusCode > 0) result.response = done.response;
    if (!error && result.response) error = validate(validation, *result.response);
    result.error = std::move(error);
    fs::path part = done.partFile;
    // The file is moved on the completion loop, not on the worker thread.
    done.loop->post([=, result = std::move(result)]() mutable {
      std::error_code ignored;
      if (!result.error) {
        std::error_code failure;
        // destination is called only on success, with the response available.
        fs::path target = destination(*result.response);
        fs::create_directories(target.parent_path(), failure);
        // A directory at the target is refused. An existing file there is removed so the rename
        // can take its place.
        if (!failure && fs::is_directory(target)) failure = std::make_error_code(std::errc::is_a_directory);
        if (!failure) fs::remove(target, failure);
        if (!failure) fs::rename(part, target, failure);
        // rename cannot cross file systems, so a copy is made instead and the part file is removed
        // below.
        if (failure == std::errc::cross_device_link) {
          failure.clear();
          fs::copy_file(part, target, fs::copy_options::overwrite_existing, failure);
        }
        if (failure) {
          result.error = Error::make(kNetworkErrorDomain, ErrorCode::CannotWriteToFile,
                                     "Cannot move the download into place: " + failure.message());
        } else {
          result.fileURL = target;
        }
      }
      // Every path through this task reaches this removal, so no part file is left behind after
      // success or failure.
      fs::remove(part, ignored);
      completion(std::move(result));
    });
  };
  impl_->submit(transfer);
  return id;
}

// The cancel is queued for the worker. When the id is found, the completion still arrives, with a
// Cancelled error.
void Session::cancel(const TaskId& id) { impl_->cancel(id); }

}  // namespace platform::net
