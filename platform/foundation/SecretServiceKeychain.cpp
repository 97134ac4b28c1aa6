/*
 * Stores account secrets in the Secret Service through libsecret's synchronous calls, matching
 * items by a fixed schema with service and account attributes, so each account under one service
 * maps to one item. Errors are logged and freed, and callers see them as a missing value or false.
 */
#include "platform/foundation/SecretServiceKeychain.hpp"

#include <libsecret/secret.h>

#include <cstdlib>

#include "platform/foundation/Log.hpp"

namespace platform {

namespace {
const SecretSchema* schema() {
  // The attribute list ends with a null name, as libsecret requires; both attributes hold strings.
  static const SecretSchema s = {
      "com.kestrova.vpn.Secret",
      SECRET_SCHEMA_NONE,
      {
          {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
      },
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &s;
}

void logError(const char* what, GError* error) {
  if (!error) return;
  Log::tagged("Keychain", std::string(what) + ": " + error->message);
  // The caller hands over the error, so it is freed here after logging.
  g_error_free(error);
}
}  // namespace

SecretServiceKeychain::SecretServiceKeychain(std::string service) : service_(std::move(service)) {}

bool SecretServiceKeychain::available() {
  // Without a session bus libsecret would try to autolaunch one.
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!bus || !*bus) return false;
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
  if (error) {
    g_error_free(error);
    return false;
  }
  // The service object is only probed, so its reference is dropped at once.
  if (!service) return false;
  g_object_unref(service);
  return true;
}

std::optional<std::string> SecretServiceKeychain::read(const std::string& account) {
  GError* error = nullptr;
  gchar* secret = secret_password_lookup_sync(schema(), nullptr, &error, "service", service_.c_str(),
                                              "account", account.c_str(), nullptr);
  if (error) {
    logError("lookup failed", error);
    return std::nullopt;
  }
  // No error and no secret means no matching item.
  if (!secret) return std::nullopt;
  std::string value(secret);
  // libsecret's copy is freed with its own call once its text is in the string.
  secret_password_free(secret);
  return value;
}

bool SecretServiceKeychain::write(const std::string& account, const std::string& secret, KeychainAccess) {
  GError* error = nullptr;
  // The label only names the item for display; lookups go by the attributes.
  std::string label = service_ + " " + account;
  gboolean ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(),
                                           nullptr, &error, "service", service_.c_str(), "account",
                                           account.c_str(), nullptr);
  if (error) {
    logError("store failed", error);
    return false;
  }
  return ok;
}

bool SecretServiceKeychain::erase(const std::string& account) {
  GError* error = nullptr;
  secret_password_clear_sync(schema(), nullptr, &error, "service", service_.c_str(), "account",
                             account.c_str(), nullptr);
  if (error) {
    logError("delete failed", error);
    return false;
  }
  // Only an error fails; clearing an account that has no item still returns true.
  return true;
}

}  // namespace platform
