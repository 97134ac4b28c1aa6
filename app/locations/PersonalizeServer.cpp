/*
 * Encodes a liked or disliked server as an object with "identifier" and "liked". Decoding requires
 * both keys.
 */
#include "app/locations/PersonalizeServerModel.hpp"

namespace kestrova {

void to_json(platform::Json& j, const PersonalizeServerModel::PersonalizeServer& v) {
  j = platform::Json{{"identifier", v.identifier}, {"liked", v.liked}};
}

void from_json(const platform::Json& j, PersonalizeServerModel::PersonalizeServer& v) {
  platform::requireField(j, "identifier", v.identifier);
  platform::requireField(j, "liked", v.liked);
}

}  // namespace kestrova
