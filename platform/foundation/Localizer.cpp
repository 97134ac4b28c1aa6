/*
 * Looks up interface texts in per-language JSON tables, each loaded once and cached, and fills
 * printf-like placeholders. A lookup tries the current language, then English, and otherwise
 * returns the key itself.
 */
#include "platform/foundation/Localizer.hpp"

#include <cctype>

#include "platform/foundation/AtomicFile.hpp"
#include "platform/foundation/Bundle.hpp"

namespace platform {

Localizer& Localizer::shared() {
  // Built once from the main bundle at first use; a later setMain does not move it.
  static Localizer instance(Bundle::main().directory() / "localization");
  return instance;
}

Localizer::Localizer(std::filesystem::path tablesDirectory) : directory_(std::move(tablesDirectory)) {}

void Localizer::setLanguage(const std::string& code) {
  std::lock_guard lock(mutex_);
  language_ = code;
}

std::string Localizer::language() const {
  std::lock_guard lock(mutex_);
  return language_;
}

std::vector<std::string> Localizer::availableLanguages() const {
  std::vector<std::string> out;
  std::error_code ec;
  for (auto& e : std::filesystem::directory_iterator(directory_, ec))
    if (e.path().extension() == ".json") out.push_back(e.path().stem().string());
  return out;
}

const Json& Localizer::table(const std::string& code) const {
  // Callers hold mutex_. A missing or invalid file is cached as an empty table, so a file added
  // later is not seen. Returned references stay valid because map entries never move.
  auto it = tables_.find(code);
  if (it != tables_.end()) return it->second;
  Json t = Json::object();
  if (auto text = readFile(directory_ / (code + ".json"))) {
    Json parsed = Json::parse(*text, nullptr, false);
    if (!parsed.is_discarded() && parsed.is_object()) t = std::move(parsed);
  }
  return tables_.emplace(code, std::move(t)).first->second;
}

std::string Localizer::localized(const std::string& key) const {
  std::lock_guard lock(mutex_);
  for (const auto& code : {language_, std::string("en")}) {
    const Json& t = table(code);
    if (auto it = t.find(key); it != t.end() && it->is_string()) return it->get<std::string>();
  }
  return key;
}

std::string Localizer::format(const std::string& pattern, const std::vector<std::string>& args) {
  std::string out;
  size_t next = 0;
  // Example: "%2$@ of %1$@" with {"3", "10"} gives "10 of 3". A trailing % and "%%" each yield one
  // %.
  for (size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    if (c != '%' || i + 1 >= pattern.size()) {
      out += c;
      continue;
    }
    if (pattern[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    size_t j = i + 1;
    size_t index = next;
    bool positional = false;
    if (std::isdigit(static_cast<unsigned char>(pattern[j]))) {
      size_t k = j;
      size_t n = 0;
      while (k < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[k]))) n = n * 10 + (pattern[k++] - '0');
      // Digits without a following $, or %0$, leave j on the first digit, so the whole sequence is
      // copied as written.
      if (k < pattern.size() && pattern[k] == '$' && n > 0) {
        index = n - 1;
        positional = true;
        j = k + 1;
      }
    }
    while (j < pattern.size() && pattern[j] == 'l') ++j;
    if (j < pattern.size() && (pattern[j] == '@' || pattern[j] == 'd' || pattern[j] == 'i' || pattern[j] == 's')) {
      // An index past the arguments inserts nothing, but the running counter still advances.
      if (index < args.size()) out += args[index];
      if (!positional) ++next;
      i = j;
      continue;
    }
    // An unknown conversion keeps the % and copies the characters after it unchanged.
    out += c;
  }
  return out;
}

std::string localized(const std::string& key) { return Localizer::shared().localized(key); }

}  // namespace platform
