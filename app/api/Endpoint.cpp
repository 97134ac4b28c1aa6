/*
 * Tables and helpers that map each Endpoint to its path, host kind and token scope, and resolve
 * host names from the bundle's service hosts. They also build the device identity sent with
 * requests. Endpoint and AccessTokenScope values index kEndpoints and kScopes directly, and the
 * raw-value lookups scan the tables back. deviceId and deviceModel read Linux system files and
 * fall back to a stored random id or "Linux".
 */
#include "app/api/Endpoint.hpp"

#include <array>
#include <fstream>
#include <sstream>

#include "app/core/BundleInfo.hpp"
#include "platform/crypto/Crypto.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/UserDefaults.hpp"

namespace kestrova {

namespace {

struct EndpointRow {
  const char* name;
  const char* raw;
  Host host;
  AccessTokenScope scope;
};

using H = Host;
using S = AccessTokenScope;

// The row at index n describes the Endpoint whose value is n, so rows must stay in the enum's
// order; the name column supplies caseName.
constexpr std::array<EndpointRow, kEndpointCount> kEndpoints = {{
    {"Login", "/user/login/v3", H::DialerGateway, S::Authorization},
    {"Password", "/vpn/account/password", H::FusionAuth, S::Authorization},
    {"Profile", "/user/profile/v3", H::DialerGateway, S::User},
    {"SubmitTicket", "/ticket/create", H::DialerGateway, S::None},
    {"CheckSurvey", "/deviceapi/getAppContent/v3", H::DialerGateway, S::Device},
    {"EmailSignUp", "/user/signup/v3", H::DialerGateway, S::Authorization},
    {"VerifyEmail", "/user/verifyemail/v3", H::DialerGateway, S::Authorization},
    {"RegisterPushToken", "/push/register/v3", H::DialerGateway, S::User},
    {"PushToken", "/user/device/token", H::DialerGateway, S::User},
    {"RegisterSubscription", "/subscription/create", H::DialerGateway, S::Payment},
    {"CheckDedicatedIPStatus", "/status/dedicated/ip", H::FusionAuth, S::User},
    {"KillDedicatedIPSession", "/kill/session/dedicated/ip", H::DialerGateway, S::User},
    {"CheckUpdateMac", "/app/latest/version/mac", H::FusionAuth, S::Device},
    {"CheckUpdateiOS", "/app/latest/version/ios", H::FusionAuth, S::Device},
    {"ReferAFriend", "/refer-a-friend/customer_id", H::DialerGateway, S::User},
    {"StorePlans", "/products/plans", H::DialerGateway, S::Payment},
    {"RestoreSubscription", "/restore/purchase", H::DialerGateway, S::Payment},
    {"PromoOfferSignature", "/payment/appstoresignature/v3", H::DialerGateway, S::Payment},
    {"UpdateClientEmail", "/user/updateemail/v3", H::DialerGateway, S::User},
    {"GetPublicIpAddress", "/user/ipaddress/v3", H::DialerGateway, S::User},
    {"DedicatedIp", "/user/dedicatedipdetail/v3", H::DialerGateway, S::User},
    {"KillDedicatedSession", "/user/killsession/v3", H::DialerGateway, S::User},
    {"DesiredOutcome", "/user/setdesiredoutcome/v3", H::DialerGateway, S::User},
    {"PortForwarding", "/user/portforwarding/v3", H::DialerGateway, S::User},
    {"FirebaseToken", "/user/firestoretoken/v3", H::DialerGateway, S::Authorization},
    {"AccountStatus", "/user/accountstatus/v3", H::DialerGateway, S::Authorization},
    {"OtherDevices", "/device/setupotherdevices/v3", H::DialerGateway, S::Device},
    {"ReadNotification", "/notification/markread/v3", H::DialerGateway, S::User},
    {"DeleteNotification", "/notification/delete/v3", H::DialerGateway, S::User},
    {"MigrateToEmail", "/user/migrateemail/v3", H::DialerGateway, S::Authorization},
    {"MigrateToken", "/user/importtoken", H::DialerGateway, S::Authorization},
    {"SourceLocation", "/ip2location", H::FusionAuth, S::None},
    {"VerifyReceipt", "/verifyReceipt", H::AppleReceipt, S::None},
    {"DownloadUpdateQA", "/mac-2.0/packages/QA/Kestrova.pkg", H::S3, S::None},
    {"DownloadUpdateAlpha", "/mac-2.0/packages/Alpha/Kestrova.pkg", H::S3, S::None},
    {"DownloadUpdateBeta", "/mac-2.0/packages/Beta/Kestrova.pkg", H::S3, S::None},
    {"DownloadUpdate", "/macOS/Kestrova.pkg", H::S3, S::None},
    {"UserInfo", "/oauth2/userinfo", H::FusionAuth, S::FAUser},
    {"UserInfo1", "/user/profile", H::FusionAuth, S::None},
    {"authToken", "/auth/token", H::FusionAuth, S::None},
    {"AppSignup", "/app/signup", H::FusionAuth, S::Authorization},
    {"ForgetPassword", "/forget/password", H::FusionAuth, S::Authorization},
    {"DownloadRemoteConfig", "/mac-2.0/assets/v1/remoteconfig", H::RemoteConfiguration, S::None},
}};

// These are indexed by AccessTokenScope value in the same way; the texts are the raw scope names,
// such as the key under which the interceptor saves a refreshed token.
constexpr std::array<const char*, 6> kScopes = {
    "dialer-api/user", "dialer-api/authorization", "dialer-api/payment", "dialer-api/device",
    "user", ""};

// at() throws std::out_of_range for a value outside the table instead of reading past it.
const EndpointRow& row(Endpoint endpoint) { return kEndpoints.at(static_cast<std::size_t>(endpoint)); }

std::string hostOrApi(const char* name) {
  std::string host = platform::Bundle::main().serviceHost(name);
  // A service with no configured host falls back to the API host.
  return host.empty() ? apiHost() : host;
}

std::string readFirstLine(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  // A missing or unreadable file gives an empty line.
  if (in) std::getline(in, line);
  return line;
}

bool isValidUtf8(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    // The sequence length comes from the lead byte: 0xxxxxxx stands alone, while 110xxxxx,
    // 1110xxxx and 11110xxx take 1 to 3 continuation bytes; any other lead byte fails. The next
    // check rejects a sequence cut off by the end of the text.
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + extra >= text.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      // Each continuation byte must be 10xxxxxx; for "é" as C3 A9, C3 asks for one more byte, and
      // A9 has top bits 10.
      if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2) return false;
    }
    i += extra + 1;
  }
  return true;
}

// 32 hex digits as upper-case UUID text.
std::string uuidText(const std::string& hex) {
  // With hex "0123456789abcdef0123456789abcdef", the result is
  // "01234567-89AB-CDEF-0123-456789ABCDEF".
  std::string text = hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
                     hex.substr(16, 4) + "-" + hex.substr(20);
  for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::string_view rawValue(Endpoint endpoint) { return row(endpoint).raw; }

std::optional<Endpoint> endpointFromRawValue(std::string_view raw) {
  for (std::size_t i = 0; i < kEndpoints.size(); ++i) {
    // The first row with a matching path wins.
    if (raw == kEndpoints[i].raw) return static_cast<Endpoint>(i);
  }
  return std::nullopt;
}

std::string_view caseName(Endpoint endpoint) { return row(endpoint).name; }
Host hostOf(Endpoint endpoint) { return row(endpoint).host; }
AccessTokenScope scopeOf(Endpoint endpoint) { return row(endpoint).scope; }

std::string_view rawValue(AccessTokenScope scope) { return kScopes.at(static_cast<std::size_t>(scope)); }

std::optional<AccessTokenScope> accessTokenScopeFromRawValue(std::string_view raw) {
  for (std::size_t i = 0; i < kScopes.size(); ++i) {
    if (raw == kScopes[i]) return static_cast<AccessTokenScope>(i);
  }
  return std::nullopt;
}

std::string apiHost() { return platform::Bundle::main().serviceHost("api"); }
std::string assetBucketHost() { return hostOrApi("assets"); }
std::string contentDeliveryHost() { return hostOrApi("remoteConfig"); }
std::string receiptHost() { return hostOrApi("receipts"); }

std::string hostName(Endpoint endpoint) {
  // DialerGateway and FusionAuth endpoints both resolve to the API host through the default case.
  switch (hostOf(endpoint)) {
    case Host::S3:
      return assetBucketHost();
    case Host::RemoteConfiguration:
      return contentDeliveryHost();
    case Host::AppleReceipt:
      return receiptHost();
    default:
      return apiHost();
  }
}

std::string deviceId() {
  std::string id = readFirstLine("/etc/machine-id");
  // Only a 32-digit hex machine id is used; anything else, such as an empty read, falls back to
  // the stored id.
  if (id.size() == 32 && id.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos) {
    return uuidText(id);
  }
  // No machine id: a random one, kept so the device stays the same.
  auto& defaults = platform::UserDefaults::standard();
  const char* key = "Networking.deviceId";
  // The first random id is saved, so later calls and later launches return it unchanged.
  if (auto stored = defaults.stringForKey(key); stored && !stored->empty()) return *stored;
  std::string random = uuidText(platform::crypto::hexEncode(platform::crypto::randomBytes(16)));
  defaults.setString(key, random);
  return random;
}

std::string deviceModel() {
  std::ifstream in("/sys/class/dmi/id/product_name", std::ios::binary);
  if (!in) return "Linux";
  std::stringstream buffer;
  buffer << in.rdbuf();
  std::string text = buffer.str();
  // Text after an embedded NUL is cut, then trailing newlines and spaces, before the checks.
  if (auto zero = text.find('\0'); zero != std::string::npos) text.resize(zero);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  if (text.empty()) return "Linux";
  // A model name that is not valid UTF-8 yields an empty string, unlike a missing or empty file,
  // which yields "Linux".
  return isValidUtf8(text) ? text : std::string();
}

platform::Json defaultRequestParameters() {
  // The locale is the preferred language code when one is set, otherwise "pl"; device_type and
  // release_type are fixed.
  auto language = platform::UserDefaults::standard().stringForKey("AppPreference.preferredLanguageCode");
  return platform::Json{
      {"device_type", "mac"},
      {"device_id", deviceId()},
      {"app_version", shortVersionString()},
      {"release_type", "beta"},
      {"device_model", deviceModel()},
      {"locale", language.value_or("pl")},
  };
}

}  // namespace kestrova
