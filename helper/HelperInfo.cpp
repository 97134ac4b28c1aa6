// Compiled once per helper executable with that executable's fixed paths
// (KESTROVA_HELPER_* definitions), so the build-tree and the installed helper
// each name their own tools.
#include "helper/HelperInfo.hpp"

namespace kestrova::helper {

using platform::Json;

Json helperInfoDictionary() {
  // Installation is admitted for the main application signed with the
  // build's certificate chain (the same rule the helper applies to callers).
  const std::string requirement = "identifier \"" KESTROVA_APP_ID
                                  "\" and certificate chain equal to the helper's own";
  return Json{
      {"CFBundleIdentifier", KESTROVA_HELPER_ID},
      {"CFBundleInfoDictionaryVersion", "6.0"},
      {"CFBundleName", KESTROVA_HELPER_ID},
      {"CFBundleShortVersionString", "1.0.0"},
      {"CFBundleVersion", "1"},
      {"SMAuthorizedClients", Json::array({requirement, requirement})},
  };
}

Json helperServiceDictionary() {
  return Json{{"Label", KESTROVA_HELPER_ID}, {"MachServices", Json{{KESTROVA_HELPER_ID, true}}}};
}

std::string helperSocketPath() { return KESTROVA_HELPER_SOCKET; }

HelperConfiguration builtInHelperConfiguration() {
  HelperConfiguration configuration;
  configuration.info = helperInfoDictionary();
  configuration.programs.packetFilter = KESTROVA_HELPER_PFCTL;
  configuration.programs.grep = KESTROVA_HELPER_GREP;
  configuration.programs.serviceControl = KESTROVA_HELPER_SERVICECTL;
  configuration.programs.jobPath = KESTROVA_HELPER_JOB;
  configuration.anchorPrefix = KESTROVA_HELPER_ANCHOR_PREFIX;
  return configuration;
}

}  // namespace kestrova::helper
