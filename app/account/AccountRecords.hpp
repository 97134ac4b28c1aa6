#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Json.hpp"
#include "platform/foundation/RawEnum.hpp"

namespace kestrova {

// One add-on of the account profile.
struct ActiveAddon {
  std::optional<std::string> slug;
  std::string title;
  std::string expiry;  // "yyyy-MM-dd"
  std::string status;
};
void to_json(platform::Json& j, const ActiveAddon& v);
void from_json(const platform::Json& j, ActiveAddon& v);

struct DedicatedIPHost {
  std::string dns;
  std::string serverProtocol;
  std::string serverType;
  std::string portNumber;  // travels as text
};
void to_json(platform::Json& j, const DedicatedIPHost& v);
void from_json(const platform::Json& j, DedicatedIPHost& v);

struct DedicatedIPDetail {
  std::string ip;
  std::string iso;
  std::vector<DedicatedIPHost> hosts;
};
void to_json(platform::Json& j, const DedicatedIPDetail& v);
void from_json(const platform::Json& j, DedicatedIPDetail& v);

// How the user signed in; the raw text is stored under "UserPreferences.loginMethod".
struct LoginModel {
  enum class Method { Username, Email };
};

}  // namespace kestrova

KESTROVA_RAW_ENUM(kestrova::LoginModel::Method, {kestrova::LoginModel::Method::Username, "username"},
                  {kestrova::LoginModel::Method::Email, "email"})
