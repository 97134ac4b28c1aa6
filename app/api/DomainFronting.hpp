#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/api/Domain.hpp"
#include "platform/foundation/Json.hpp"
#include "platform/foundation/Url.hpp"

namespace kestrova {

class AppPreferences;

// A list of alternative host pairs walked round-robin after failed requests.
class BaseURL {
 public:
  int currentUrlPointer = 0;
  std::vector<Domain> baseUrls;

  // The failed URL moved from the active services host to the next entry's,
  // which becomes the active domain; none when the list is empty, when the
  // cycle is exhausted (the pointer then starts again), or when the result
  // is not a URL.
  std::optional<platform::Url> nextURL(const std::string& failedURL, AppPreferences& appPreferences);
};

void to_json(platform::Json& j, const BaseURL& v);
void from_json(const platform::Json& j, BaseURL& v);

// The AES key and IV pair; made only through `make`, which checks lengths.
struct Encryption {
  std::string key;
  std::string iv;
  static std::optional<Encryption> make(const std::string& key, const std::string& iv);
};

// The process-wide holder of the alternative hosts. Nothing fills the list
// in this application, so the fallback is not taken unless a list is set.
class DomainFronting {
 public:
  static DomainFronting& shared();
  std::optional<Encryption> encryption;
  std::optional<BaseURL> domainData;

 private:
  DomainFronting();
};

}  // namespace kestrova
