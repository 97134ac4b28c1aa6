/*
 * Runs an HTTPS server on a background thread that answers the client's API paths from in-memory
 * accounts. It handles login, token refresh, code exchange, profile and password lookups,
 * analytics batches and a paced package download. Every request is recorded first; a canned
 * response set for its path then answers in place of the built-in route. All state lives in Impl
 * under one mutex that handlers hold only briefly. start must succeed before stop can join the
 * listener, and the control methods may be called from another thread while requests run.
 */
#include "standin/StandinServer.hpp"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/foundation/Base64.hpp"

#ifndef KESTROVA_STANDIN_CERT_DIR
// With no directory defined at build time, the default certificate paths resolve against the
// working directory.
#define KESTROVA_STANDIN_CERT_DIR ""
#endif

namespace kestrova::standin {

using platform::Json;
namespace fs = std::filesystem;

namespace {

// The service's key and IV for the enciphered token record.
constexpr const char* kTokenKeyHex = "7e2a91c4d05b38f6a1e7c92d4b60f815e3a7d29c06b4f18a5d3c72e90b61a4f7";
constexpr const char* kTokenIvHex = "9f4c1a7e20d6b83c5e91f04a7c2d6b18";

platform::Bytes fromHex(const std::string& hex) {
  platform::Bytes out;
  // Reads two hex digits at a time; a trailing odd digit is dropped.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

std::string randomHex(std::size_t bytes) {
  std::vector<unsigned char> buffer(bytes);
  // Each byte becomes two lowercase hex digits, so randomHex(16) yields 32 characters.
  RAND_bytes(buffer.data(), static_cast<int>(buffer.size()));
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : buffer) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return text;
}

Json envelope(int code, const std::string& message, std::optional<Json> body = std::nullopt) {
  // Wraps the code and message in a header object. The body is added only when given, so
  // envelope(401, "Unauthorized") has no body key.
  Json answer = {{"header", {{"response_code", code}, {"message", message}}}};
  if (body) answer["body"] = *body;
  return answer;
}

// API paths (after the prefix) that the client sends without its
// authorisation headers; everything else needs a valid bearer token.
bool isOpenPath(const std::string& path) {
  // rfind(x, 0) == 0 is a prefix test, so any path under /app/latest/version or /mac-2.0/packages/
  // is open. The other paths must match exactly.
  return path.rfind("/app/latest/version", 0) == 0 || path == "/restore/purchase" ||
         path == "/mac-2.0/assets/v1/remoteconfig" || path.rfind("/mac-2.0/packages/", 0) == 0 ||
         path == "/macOS/Kestrova.pkg";
}

bool isPackagePath(const std::string& path) {
  return path == "/macOS/Kestrova.pkg" || path == "/mac-2.0/packages/QA/Kestrova.pkg" ||
         path == "/mac-2.0/packages/Alpha/Kestrova.pkg" ||
         path == "/mac-2.0/packages/Beta/Kestrova.pkg";
}

void sendJson(httplib::Response& res, int status, const Json& body) {
  res.status = status;
  res.set_content(body.dump(), "application/json");
}

}  // namespace

std::optional<std::string> RecordedRequest::header(const std::string& name) const {
  // record stores header names lowercased, so the lookup lowercases too and matches regardless of
  // case.
  auto it = headers.find(lower(name));
  if (it == headers.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> RecordedRequest::queryValue(const std::string& name) const {
  // Query pairs keep their order and repeats; the first matching key wins.
  for (const auto& [key, value] : query) {
    if (key == name) return value;
  }
  return std::nullopt;
}

void to_json(Json& json, const Account& account) {
  json = {{"username", account.username},       {"password", account.password},
          {"client_id", account.clientId},      {"customer_id", account.customerId},
          {"access_token", account.accessToken}, {"refresh_token", account.refreshToken},
          {"profile", account.profile}};
}

void from_json(const Json& json, Account& account) {
  // Only username goes through requireField. Every other field falls back to an empty string,
  // client id 0 or an empty profile object when absent.
  platform::requireField(json, "username", account.username);
  account.password = json.value("password", "");
  account.clientId = json.value("client_id", std::int64_t{0});
  account.customerId = json.value("customer_id", "");
  account.accessToken = json.value("access_token", "");
  account.refreshToken = json.value("refresh_token", "");
  account.profile = json.value("profile", Json::object());
}

fs::path defaultCertificateDirectory() { return fs::path(KESTROVA_STANDIN_CERT_DIR); }
fs::path defaultCAFile() { return defaultCertificateDirectory() / "ca.pem"; }

std::string StandinServer::encryptTokenRecord(const Json& record) {
  platform::Bytes key = fromHex(kTokenKeyHex), iv = fromHex(kTokenIvHex);
  std::string plain = record.dump();
  // Room for the ciphertext, which GCM keeps the same length as the plaintext, plus the 16-byte
  // tag placed after it.
  std::vector<unsigned char> out(plain.size() + 16);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int length = 0, total = 0;
  EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr);
  // The IV length is set between the two init calls, before the key and IV are loaded, as GCM
  // needs for an IV other than 12 bytes.
  EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(iv.size()), nullptr);
  EVP_EncryptInit_ex(ctx, nullptr, nullptr, key.data(), iv.data());
  EVP_EncryptUpdate(ctx, out.data(), &length, reinterpret_cast<const unsigned char*>(plain.data()),
                    static_cast<int>(plain.size()));
  total = length;
  EVP_EncryptFinal_ex(ctx, out.data() + total, &length);
  total += length;
  // The tag is read after finalising and written right after the ciphertext, so the Base64 text
  // encodes the ciphertext followed by the tag.
  EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, out.data() + total);
  EVP_CIPHER_CTX_free(ctx);
  out.resize(total + 16);
  return platform::base64Encode(platform::Bytes(out.begin(), out.end()));
}

std::string StandinServer::md5Hex(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // MD5 yields 16 bytes, so the result is 32 lowercase hex digits.
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < length; ++i) {
    out += digits[digest[i] >> 4];
    out += digits[digest[i] & 15];
  }
  return out;
}

struct StandinServer::Impl {
  ServerOptions options;
  std::unique_ptr<httplib::SSLServer> server;
  std::thread thread;
  // Set by the listener thread once listen_after_bind returns, so start can tell a loop that ended
  // early from one not yet running.
  std::atomic<bool> listenEnded{false};

  mutable std::mutex mutex;
  std::condition_variable stopped;
  // Set by stop and cleared by start. pause and the package provider read it under the mutex to
  // stop waiting or sending.
  bool stopping = false;
  std::vector<Account> accounts;
  // Each code is single-use: exchangeCode erases it once it yields tokens.
  std::map<std::string, std::string> authorizationCodes;  // code -> username
  std::map<std::string, CannedResponse> canned;
  std::vector<RecordedRequest> recorded;
  std::vector<Json> batches;
  std::string package;
  std::size_t chunkBytes = 64 * 1024;
  double secondsPerChunk = 0;

  // Waits, but wakes early when the server stops.
  void pause(double seconds) {
    std::unique_lock lock(mutex);
    // The predicate ends the wait at once if stop came earlier, and it also absorbs spurious
    // wakeups.
    stopped.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return stopping; });
  }

  Account* accountByToken(const std::string& token) {
    // An empty token never matches, even an account whose access token is empty.
    if (token.empty()) return nullptr;
    for (auto& account : accounts) {
      if (account.accessToken == token) return &account;
    }
    return nullptr;
  }

  Account* accountByName(const std::string& username) {
    for (auto& account : accounts) {
      if (account.username == username) return &account;
    }
    return nullptr;
  }

  // Replaces both tokens, so after a refresh the old refresh token no longer matches any account.
  static void issueTokens(Account& account) {
    account.accessToken = "at-" + randomHex(16);
    account.refreshToken = "rt-" + randomHex(16);
  }

  static Json tokenRecord(const Account& account) {
    auto now = std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
    // Expiry times are Unix seconds: the access token an hour ahead, the refresh token 30 days
    // (2592000 seconds) ahead.
    return {{"oem-at", account.accessToken},     {"oem-rt", account.refreshToken},
            {"oem-type", "Bearer"},              {"oem-ate", now + 3600},
            {"oem-rte", now + 30 * 24 * 3600},   {"customer_id", account.customerId}};
  }

  RecordedRequest record(const httplib::Request& req) {
    RecordedRequest request;
    request.method = req.method;
    request.path = req.path;
    // Repeated header names collapse to the last value once lowercased into the map.
    for (const auto& [name, value] : req.params) request.query.emplace_back(name, value);
    for (const auto& [name, value] : req.headers) request.headers[lower(name)] = value;
    request.body = req.body;
    std::lock_guard lock(mutex);
    recorded.push_back(request);
    return request;
  }

  bool answerCanned(const httplib::Request& req, httplib::Response& res) {
    // The answer is copied out under the lock, so the delay and the writing below run without
    // holding it.
    CannedResponse answer;
    {
      std::lock_guard lock(mutex);
      auto it = canned.find(req.path);
      if (it == canned.end()) return false;
      answer = it->second;
    }
    // Goes through pause, so stop cuts the delay short.
    if (answer.delaySeconds > 0) pause(answer.delaySeconds);
    res.status = answer.status;
    for (const auto& [name, value] : answer.headers) res.set_header(name, value);
    res.set_content(answer.body, answer.contentType.c_str());
    return true;
  }

  void refreshToken(const httplib::Request& req, httplib::Response& res) {
    // Parses without exceptions. A malformed body becomes a discarded value, which is not an
    // object, so the token stays empty.
    Json body = Json::parse(req.body, nullptr, false);
    std::string token = body.is_object() ? body.value("refresh_token", "") : "";
    std::lock_guard lock(mutex);
    Account* found = nullptr;
    for (auto& account : accounts) {
      // Scans every account and keeps the last match; an empty token matches none.
      if (!token.empty() && account.refreshToken == token) found = &account;
    }
    if (!found) {
      sendJson(res, 400, envelope(400, "Invalid refresh token", Json::object()));
      return;
    }
    issueTokens(*found);
    // The new tokens reach the client only inside the enciphered, Base64-encoded record.
    sendJson(res, 200, envelope(200, "OK", Json{{"code", encryptTokenRecord(tokenRecord(*found))}}));
  }

  void exchangeCode(const httplib::Request& req, httplib::Response& res) {
    Json body = Json::parse(req.body, nullptr, false);
    std::string code = body.is_object() ? body.value("authorization_code", "") : "";
    std::lock_guard lock(mutex);
    auto it = authorizationCodes.find(code);
    Account* account = it == authorizationCodes.end() ? nullptr : accountByName(it->second);
    if (!account) {
      sendJson(res, 400, envelope(400, "Invalid authorization code", Json::object()));
      return;
    }
    // The code is erased only after its account is found, so a code naming an unknown user stays
    // in the map.
    authorizationCodes.erase(it);
    issueTokens(*account);
    sendJson(res, 200,
             envelope(200, "OK", Json{{"code", encryptTokenRecord(tokenRecord(*account))}}));
  }

  void track(const httplib::Request& req, httplib::Response& res) {
    Json body = Json::parse(req.body, nullptr, false);
    // Anything but a JSON array, including a malformed body, is rejected with status 0.
    if (!body.is_array()) {
      sendJson(res, 400, Json{{"status", 0}, {"error", "expected a JSON array of events"}});
      return;
    }
    std::lock_guard lock(mutex);
    batches.push_back(body);
    sendJson(res, 200, Json{{"status", 1}});
  }

  void servePackage(httplib::Response& res) {
    std::string bytes;
    std::size_t chunk;
    double delay;
    {
      std::lock_guard lock(mutex);
      bytes = package;
      // Chunk size is at least 1, so setPackagePacing(0, ...) still sends one byte per call.
      chunk = std::max<std::size_t>(1, chunkBytes);
      delay = secondsPerChunk;
    }
    // The bytes are shared with the provider lambda, which outlives this method, so a later
    // setPackage does not change a download already in progress.
    auto shared = std::make_shared<std::string>(std::move(bytes));
    res.set_header("Content-Disposition", "attachment; filename=\"Kestrova.pkg\"");
    res.set_content_provider(
        shared->size(), "application/octet-stream",
        [this, shared, chunk, delay](std::size_t offset, std::size_t length,
                                     httplib::DataSink& sink) {
          // Each call waits, then writes at most one chunk. Returning false once stopping is set
          // ends the transfer.
          if (delay > 0) pause(delay);
          {
            std::lock_guard lock(mutex);
            if (stopping) return false;
          }
          // With the defaults, the 64 KiB chunk splits the 512 KiB package into eight writes.
          std::size_t count = std::min(chunk, length);
          return sink.write(shared->data() + offset, count);
        });
  }

  // The product API under the prefix.
  void api(const httplib::Request& req, httplib::Response& res, const std::string& path) {
    // Package paths skip the token check and are handled before the mutex is taken here, since
    // servePackage takes the mutex itself.
    if (isPackagePath(path)) {
      servePackage(res);
      return;
    }
    std::lock_guard lock(mutex);
    Account* account = nullptr;
    if (!isOpenPath(path)) {
      std::string authorization = req.get_header_value("Authorization");
      // Only the exact prefix "Bearer " counts; anything else yields an empty token and therefore
      // a 401.
      std::string token = authorization.rfind("Bearer ", 0) == 0 ? authorization.substr(7) : "";
      account = accountByToken(token);
      if (!account) {
        sendJson(res, 401, envelope(401, "Unauthorized"));
        return;
      }
    }
    // Every path that uses account here is not open, so the check above has already made account
    // non-null.
    if (path == "/user/profile" || path == "/oauth2/userinfo") {
      sendJson(res, 200, Json{{"body", account->profile}});
    } else if (path == "/user/profile/v3") {
      sendJson(res, 200, envelope(200, "OK", account->profile));
    } else if (path == "/vpn/account/password") {
      sendJson(res, 200, Json{{"body", {{"password", account->password}}}});
    } else if (path == "/user/login/v3") {
      Json body = Json::parse(req.body, nullptr, false);
      std::string username = body.is_object() ? body.value("username", "") : "";
      std::string password = body.is_object() ? body.value("password", "") : "";
      Account* named = accountByName(username);
      if (!named || named->password != password) {
        // A failed login still answers HTTP 200, with 1001 as the envelope's response code.
        sendJson(res, 200, envelope(1001, "Invalid username or password"));
      } else {
        sendJson(res, 200, envelope(200, "OK", Json{{"username", named->username}}));
      }
    } else if (path.rfind("/app/latest/version/", 0) == 0) {
      sendJson(res, 200, Json{{"body", {{"version", "2.4.1"}, {"build", "57"}}}});
    } else if (path == "/ticket/create") {
      sendJson(res, 200, envelope(200, "Ticket created", Json{{"ticket_id", 4242}}));
    } else if (path == "/user/ipaddress/v3") {
      sendJson(res, 200, envelope(200, "OK", Json{{"ip", "127.0.0.1"}}));
    } else if (path == "/mac-2.0/assets/v1/remoteconfig") {
      sendJson(res, 200, Json::object());
    } else {
      // Every other endpoint acknowledges with an empty body.
      sendJson(res, 200, envelope(200, "OK", Json::object()));
    }
  }

  // One entry for every request, so each is recorded with its body and a
  // canned answer can stand in for any path. It runs as a routed handler, not
  // from the pre-routing hook: that hook runs before the body is read, and a
  // body left unread would be parsed as the connection's next request.
  void dispatch(const httplib::Request& req, httplib::Response& res) {
    // Recording comes first, so canned and rejected requests also appear in requests().
    record(req);
    if (answerCanned(req, res)) return;
    const std::string& path = req.path;
    const std::string prefix = kApiPrefix;
    // These three POST routes match on the full path before the prefix test.
    if (req.method == "POST" && path == kRefreshTokenPath) {
      refreshToken(req, res);
    } else if (req.method == "POST" && path == "/auth/token") {
      exchangeCode(req, res);
    } else if (req.method == "POST" && path == kAnalyticsTrackPath) {
      track(req, res);
    } else if (path.rfind(prefix + "/", 0) == 0) {
      // The path is passed with the prefix removed, so api compares against paths such as
      // /user/profile.
      api(req, res, path.substr(prefix.size()));
    } else if (isPackagePath(path)) {
      // Package paths are served both under the prefix and without it.
      servePackage(res);
    } else {
      sendJson(res, 404, envelope(404, "Not found"));
    }
  }

  void install() {
    // One request per connection: a client's idle connection must not hold up stop().
    server->set_keep_alive_max_count(1);
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { dispatch(req, res); };
    // The pattern .* sends every GET and POST to dispatch, which does its own routing.
    server->Get(".*", handler);
    server->Post(".*", handler);
  }
};

StandinServer::StandinServer(ServerOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  // A package of recognisable bytes, large enough to report progress.
  std::string bytes(512 * 1024, '\0');
  // Fills each byte with i*31 mod 251; for example, byte 9 is 279 mod 251 = 28.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 % 251);
  impl_->package = std::move(bytes);
}

StandinServer::~StandinServer() { stop(); }

bool StandinServer::start() {
  fs::path cert = impl_->options.certificateFile.value_or(defaultCertificateDirectory() / "server.pem");
  fs::path key = impl_->options.keyFile.value_or(defaultCertificateDirectory() / "server.key");
  // Certificate and key fall back to server.pem and server.key in the default directory.
  impl_->server = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
  // An unreadable certificate or key leaves the server invalid, and start returns false before any
  // thread starts.
  if (!impl_->server->is_valid()) return false;
  {
    std::lock_guard lock(impl_->mutex);
    // stopping is cleared, so a server restarted after stop pauses and sends again.
    impl_->stopping = false;
  }
  impl_->install();
  if (impl_->options.port == 0) {
    // bind_to_any_port chooses a free port and returns it, or a non-positive value on failure.
    port_ = impl_->server->bind_to_any_port(impl_->options.address);
  } else {
    port_ = impl_->server->bind_to_port(impl_->options.address, impl_->options.port)
                ? impl_->options.port
                : -1;
  }
  if (port_ <= 0) return false;
  impl_->listenEnded = false;
  // The thread captures the raw Impl pointer. stop, also run by the destructor, joins the thread
  // before impl_ goes away.
  impl_->thread = std::thread([impl = impl_.get()] {
    impl->server->listen_after_bind();
    impl->listenEnded = true;
  });
  // httplib's stop() only reaches a server whose accept loop is already
  // running; an earlier stop is lost and join() in stop() would wait forever.
  // So return only once the loop runs (it starts within microseconds).
  while (!impl_->server->is_running() && !impl_->listenEnded) {
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  // The loop ended before it ever ran, so the thread is joined and the server dropped. A later
  // stop then returns at once.
  if (!impl_->server->is_running()) {
    impl_->thread.join();
    impl_->server.reset();
    return false;
  }
  return true;
}

void StandinServer::stop() {
  // With no server (never started, start failed, or already stopped) this does nothing, so the
  // destructor may call it after an explicit stop.
  if (!impl_->server) return;
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
  }
  // Wakes any handler inside pause before stopping the listener, so a paced download or a delayed
  // canned answer ends instead of holding up the join.
  impl_->stopped.notify_all();
  impl_->server->stop();
  if (impl_->thread.joinable()) impl_->thread.join();
  impl_->server.reset();
}

std::string StandinServer::hostWithPort() const {
  return impl_->options.address + ":" + std::to_string(port_);
}

bool StandinServer::loadSeed(const fs::path& file, std::string* error) {
  std::ifstream in(file);
  if (!in) {
    if (error) *error = "cannot read " + file.string();
    return false;
  }
  // Parses without exceptions; a malformed file becomes a discarded value and fails the shape
  // check.
  Json seed = Json::parse(in, nullptr, false);
  if (seed.is_discarded() || !seed.is_object() || !seed.contains("accounts") ||
      !seed["accounts"].is_array()) {
    if (error) *error = file.string() + ": expected {\"accounts\": [...]}";
    return false;
  }
  std::vector<Account> accounts;
  // Every entry is decoded before any is added, so one bad entry leaves the accounts unchanged.
  for (const auto& entry : seed["accounts"]) {
    auto account = platform::decodeJson<Account>(entry);
    if (!account) {
      if (error) *error = file.string() + ": an account lacks \"username\" or has a wrong type";
      return false;
    }
    accounts.push_back(*account);
  }
  // Goes through addAccount, so a seeded account without tokens gets fresh ones, and one with an
  // existing username replaces it.
  for (auto& account : accounts) addAccount(std::move(account));
  return true;
}

void StandinServer::addAccount(Account account) {
  // Tokens are issued only when both are empty; an account with just one keeps it as given.
  if (account.accessToken.empty() && account.refreshToken.empty()) Impl::issueTokens(account);
  std::lock_guard lock(impl_->mutex);
  // Usernames stay unique: a second add replaces the whole account, tokens included.
  if (Account* existing = impl_->accountByName(account.username)) {
    *existing = std::move(account);
  } else {
    impl_->accounts.push_back(std::move(account));
  }
}

std::optional<Account> StandinServer::account(const std::string& username) const {
  std::lock_guard lock(impl_->mutex);
  if (Account* found = impl_->accountByName(username)) return *found;
  return std::nullopt;
}

void StandinServer::rotateAccessToken(const std::string& username) {
  std::lock_guard lock(impl_->mutex);
  if (Account* found = impl_->accountByName(username)) {
    // Only the access token changes, so the client's next call gets a 401 until it refreshes with
    // the unchanged refresh token.
    found->accessToken = "at-" + randomHex(16);
  }
}

std::string StandinServer::issueAuthorizationCode(const std::string& username) {
  // 12 random bytes give a 24-digit code. A code issued for an unknown username is still stored,
  // and exchangeCode rejects it.
  std::string code = randomHex(12);
  std::lock_guard lock(impl_->mutex);
  impl_->authorizationCodes[code] = username;
  return code;
}

void StandinServer::setCannedResponse(const std::string& path, CannedResponse response) {
  std::lock_guard lock(impl_->mutex);
  impl_->canned[path] = std::move(response);
}

void StandinServer::clearCannedResponses() {
  std::lock_guard lock(impl_->mutex);
  impl_->canned.clear();
}

std::vector<RecordedRequest> StandinServer::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->recorded;
}

std::vector<RecordedRequest> StandinServer::requestsTo(const std::string& path) const {
  std::vector<RecordedRequest> out;
  // Filters a copy taken by requests(), so the loop runs without the lock.
  for (auto& request : requests()) {
    if (request.path == path) out.push_back(request);
  }
  return out;
}

void StandinServer::clearRequests() {
  std::lock_guard lock(impl_->mutex);
  impl_->recorded.clear();
}

std::vector<Json> StandinServer::analyticsBatches() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->batches;
}

void StandinServer::setPackage(std::string bytes) {
  std::lock_guard lock(impl_->mutex);
  impl_->package = std::move(bytes);
}

void StandinServer::setPackagePacing(std::size_t chunkBytes, double secondsPerChunk) {
  std::lock_guard lock(impl_->mutex);
  // Takes effect with the next download; one in progress keeps the values it copied at its start.
  impl_->chunkBytes = chunkBytes;
  impl_->secondsPerChunk = secondsPerChunk;
}

}  // namespace kestrova::standin
