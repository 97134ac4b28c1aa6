/*
 * Appends the app's tracking items to a URL, and reports the interface appearance through a
 * provider the interface layer installs. The provider is shared state guarded by one mutex;
 * appearanceName copies it under the lock and calls the copy after releasing it.
 */
#include "app/ui/TrackingParameters.hpp"

#include <mutex>

#include "app/core/BundleInfo.hpp"
#include "app/ui/AppScreen.hpp"
#include "platform/foundation/UserDefaults.hpp"

namespace kestrova {

namespace {
// Function-local statics are initialised on first use, so the mutex and provider exist before any
// caller reaches them.
std::mutex& providerMutex() {
  static std::mutex m;
  return m;
}
std::function<bool()>& provider() {
  static std::function<bool()> p;
  return p;
}
}  // namespace

void setDarkAppearanceProvider(std::function<bool()> isDark) {
  std::lock_guard lock(providerMutex());
  provider() = std::move(isDark);
}

std::string appearanceName() {
  std::function<bool()> isDark;
  {
    std::lock_guard lock(providerMutex());
    // Calling the copy outside the lock lets the provider itself call setDarkAppearanceProvider
    // without deadlocking on the non-recursive mutex.
    isDark = provider();
  }
  return isDark && isDark() ? "dark" : "light";
}

platform::Url withTrackingParameters(const platform::Url& url) {
  platform::Url out = url;
  // A URL without query items starts from an empty list.
  std::vector<platform::QueryItem> items = url.queryItems.value_or(std::vector<platform::QueryItem>{});
  const std::string version = versionString();
  const std::string locale =
      platform::UserDefaults::standard().stringForKey("AppPreference.preferredLanguageCode").value_or("pl");
  // The version string fills both "version" and "utm_campaign".
  appendQueryItems(items, {{"version", version},
                           {"platform", "mac"},
                           {"utm_medium", "apps"},
                           {"utm_source", "mac"},
                           {"utm_campaign", version},
                           {"theme", appearanceName()},
                           {"locale", locale}});
  out.queryItems = std::move(items);
  return out;
}

}  // namespace kestrova
