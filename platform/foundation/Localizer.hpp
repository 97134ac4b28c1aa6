#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/Json.hpp"

namespace platform {

// Interface texts by dotted key, from the bundle's localization/<code>.json
// tables. The language can change at run time; a key missing from the
// current table falls back to English, then to the key itself.
class Localizer {
 public:
  static Localizer& shared();

  explicit Localizer(std::filesystem::path tablesDirectory);

  void setLanguage(const std::string& code);
  std::string language() const;
  std::vector<std::string> availableLanguages() const;

  std::string localized(const std::string& key) const;
  // Replaces %@, %d, %ld, %i and %s in order, or %1$@ style by position.
  static std::string format(const std::string& pattern, const std::vector<std::string>& args);
  std::string localizedFormat(const std::string& key, const std::vector<std::string>& args) const {
    return format(localized(key), args);
  }

 private:
  const Json& table(const std::string& code) const;

  std::filesystem::path directory_;
  mutable std::mutex mutex_;
  std::string language_ = "en";
  mutable std::map<std::string, Json> tables_;
};

// Shorthand for Localizer::shared().localized(key).
std::string localized(const std::string& key);

}  // namespace platform
