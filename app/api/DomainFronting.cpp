/*
 * Round-robin host fallback and the AES key holder. nextURL takes the next Domain from the list,
 * makes it the active domain in the preferences, and rewrites the failed URL's services host to
 * match.
 */
#include "app/api/DomainFronting.hpp"

#include "app/core/AppPreferences.hpp"
#include "platform/foundation/Log.hpp"

namespace kestrova {

std::optional<platform::Url> BaseURL::nextURL(const std::string& failedURL, AppPreferences& appPreferences) {
  if (baseUrls.empty()) return std::nullopt;
  // This handles an exhausted cycle: with two entries, the first two calls use entries 0 and 1,
  // and the third call returns none and resets the pointer to 0.
  if (currentUrlPointer < 0 || currentUrlPointer >= static_cast<int>(baseUrls.size())) {
    currentUrlPointer = 0;
    return std::nullopt;
  }
  Domain old = appPreferences.activeDomain();
  Domain next = baseUrls[currentUrlPointer++];
  appPreferences.setActiveDomain(next);
  std::string text = failedURL;
  if (!old.servicesUrl.empty()) {
    for (auto pos = text.find(old.servicesUrl); pos != std::string::npos;
         pos = text.find(old.servicesUrl, pos + next.servicesUrl.size())) {
      text.replace(pos, old.servicesUrl.size(), next.servicesUrl);
    }
  }
  return platform::Url::parse(text);
}

void to_json(platform::Json& j, const BaseURL& v) { j = platform::Json{{"baseUrls", v.baseUrls}}; }

void from_json(const platform::Json& j, BaseURL& v) {
  j.at("baseUrls").get_to(v.baseUrls);
  // The pointer is not decoded, so each decoded list starts at its first entry.
  v.currentUrlPointer = 0;
}

std::optional<Encryption> Encryption::make(const std::string& key, const std::string& iv) {
  if (key.size() != 16 && key.size() != 32) {
    platform::Log::line("Error: Failed to set a key.");
    return std::nullopt;
  }
  if (iv.size() != 16) {
    platform::Log::line("Error: Failed to set an initial vector.");
    return std::nullopt;
  }
  return Encryption{key, iv};
}

DomainFronting::DomainFronting() : encryption(Encryption::make("zantic", "zantic")) {}

DomainFronting& DomainFronting::shared() {
  static DomainFronting* instance = new DomainFronting();  // lives for the process
  return *instance;
}

}  // namespace kestrova
