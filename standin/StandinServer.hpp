#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/foundation/Json.hpp"

namespace kestrova::standin {

// The analytics sink: POST a JSON array of events; each batch is recorded.
inline constexpr const char* kAnalyticsTrackPath = "/track";
// Token refresh (no product prefix).
inline constexpr const char* kRefreshTokenPath = "/refresh/token";
// Every API path but the token calls is served under this prefix.
inline constexpr const char* kApiPrefix = "/KestrovaVPN";

// One account of the service, kept in memory.
struct Account {
  std::string username;  // the sign-in / VPN user name
  std::string password;
  std::int64_t clientId = 0;
  std::string customerId;
  std::string accessToken;
  std::string refreshToken;
  platform::Json profile = platform::Json::object();  // the profile record as sent
};

struct RecordedRequest {
  std::string method;
  std::string path;
  std::vector<std::pair<std::string, std::string>> query;
  std::map<std::string, std::string> headers;  // names lower-cased
  std::string body;

  std::optional<std::string> header(const std::string& name) const;
  std::optional<std::string> queryValue(const std::string& name) const;
};

// A fixed answer for one path, replacing the normal handling.
struct CannedResponse {
  int status = 200;
  std::string body;
  std::string contentType = "application/json";
  double delaySeconds = 0;
  std::map<std::string, std::string> headers;
};

struct ServerOptions {
  std::string address = "127.0.0.1";
  int port = 0;  // 0: any free port
  // PEM files of the server certificate and key; defaults to the build's.
  std::optional<std::filesystem::path> certificateFile;
  std::optional<std::filesystem::path> keyFile;
};

// The certificate authority, server certificate and key the build generated.
std::filesystem::path defaultCertificateDirectory();
std::filesystem::path defaultCAFile();

// The service stand-in: an HTTPS server on loopback speaking the service's
// REST API (envelope, headers, token refresh with enciphered answers),
// serving update packages, and recording analytics batches.
class StandinServer {
 public:
  explicit StandinServer(ServerOptions options = {});
  ~StandinServer();
  StandinServer(const StandinServer&) = delete;
  StandinServer& operator=(const StandinServer&) = delete;

  // Starts serving on a background thread; false when it cannot listen.
  bool start();
  void stop();
  int port() const { return port_; }
  // "127.0.0.1:<port>", the form the bundle's service hosts take.
  std::string hostWithPort() const;

  // Accounts. The seed file is {"accounts": [Account, ...]}.
  bool loadSeed(const std::filesystem::path& file, std::string* error = nullptr);
  void addAccount(Account account);
  std::optional<Account> account(const std::string& username) const;
  // Gives the account fresh tokens; the old access token draws HTTP 401.
  void rotateAccessToken(const std::string& username);
  // A one-time code the code exchange ("/auth/token") turns into tokens.
  std::string issueAuthorizationCode(const std::string& username);

  // Test controls.
  void setCannedResponse(const std::string& path, CannedResponse response);
  void clearCannedResponses();
  std::vector<RecordedRequest> requests() const;
  std::vector<RecordedRequest> requestsTo(const std::string& path) const;
  void clearRequests();
  std::vector<platform::Json> analyticsBatches() const;
  // The update package: its bytes, and how fast it is sent.
  void setPackage(std::string bytes);
  void setPackagePacing(std::size_t chunkBytes, double secondsPerChunk);

  // The enciphered token record (AES-256-GCM, base64) the client decrypts.
  static std::string encryptTokenRecord(const platform::Json& record);
  static std::string md5Hex(const std::string& text);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
};

}  // namespace kestrova::standin
