#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Json.hpp"

namespace kestrova {

// Every call of the service's REST API names one endpoint; the raw value is
// its path. The order is fixed: tables below are indexed by it.
enum class Endpoint : int {
  Login, Password, Profile, SubmitTicket, CheckSurvey, EmailSignUp, VerifyEmail,
  RegisterPushToken, PushToken, RegisterSubscription, CheckDedicatedIPStatus,
  KillDedicatedIPSession, CheckUpdateMac, CheckUpdateiOS, ReferAFriend, StorePlans,
  RestoreSubscription, PromoOfferSignature, UpdateClientEmail, GetPublicIpAddress, DedicatedIp,
  KillDedicatedSession, DesiredOutcome, PortForwarding, FirebaseToken, AccountStatus,
  OtherDevices, ReadNotification, DeleteNotification, MigrateToEmail, MigrateToken,
  SourceLocation, VerifyReceipt, DownloadUpdateQA, DownloadUpdateAlpha, DownloadUpdateBeta,
  DownloadUpdate, UserInfo, UserInfo1, authToken, AppSignup, ForgetPassword, DownloadRemoteConfig,
};
inline constexpr int kEndpointCount = 43;

// The kind of server an endpoint goes to.
enum class Host : std::uint8_t { DialerGateway, S3, RemoteConfiguration, FusionAuth, AppleReceipt };

// The keychain item a refreshed access token is stored under.
enum class AccessTokenScope : std::uint8_t { User, Authorization, Payment, Device, FAUser, None };

std::string_view rawValue(Endpoint endpoint);
std::optional<Endpoint> endpointFromRawValue(std::string_view raw);
// The case's name as declared ("Login", "authToken", …).
std::string_view caseName(Endpoint endpoint);
Host hostOf(Endpoint endpoint);
AccessTokenScope scopeOf(Endpoint endpoint);

std::string_view rawValue(AccessTokenScope scope);
std::optional<AccessTokenScope> accessTokenScopeFromRawValue(std::string_view raw);

// Host names from the bundle's "Service Hosts" (a host may carry ":port").
std::string apiHost();
std::string assetBucketHost();      // update packages ("assets"; the API host when unset)
std::string contentDeliveryHost();  // remote configuration ("remoteConfig"; likewise)
std::string receiptHost();          // store receipts ("receipts"; likewise)
// The host buildURL puts in the endpoint's URLs.
std::string hostName(Endpoint endpoint);

// The machine's id (from /etc/machine-id, as upper-case UUID text; a random
// id kept in the user defaults where there is none) and its model name.
std::string deviceId();
std::string deviceModel();

// The six parameters identifying the device and the application, read anew
// at each call.
platform::Json defaultRequestParameters();

}  // namespace kestrova
