#pragma once

#include <string>

#include "platform/foundation/Json.hpp"

namespace kestrova {

// The user's likes and dislikes of single servers. The screen model lives
// with the location lists; this header holds the stored record.
struct PersonalizeServerModel {
  struct PersonalizeServer {
    std::string identifier;
    bool liked = false;
  };
};

void to_json(platform::Json& j, const PersonalizeServerModel::PersonalizeServer& v);
void from_json(const platform::Json& j, PersonalizeServerModel::PersonalizeServer& v);

}  // namespace kestrova
