#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/Json.hpp"

namespace platform {

// The application's bundle: the folder share/kestrova-vpn with Info.json
// (generated from the build settings) and the resources.
class Bundle {
 public:
  explicit Bundle(std::filesystem::path directory);
  Bundle(std::filesystem::path directory, Json info);

  static Bundle& main();
  static void setMain(std::shared_ptr<Bundle> bundle);
  // $KESTROVA_BUNDLE_DIR, else ../share/kestrova-vpn beside the executable.
  static std::filesystem::path locateMainDirectory();

  // A copy of the information dictionary (Info.json).
  Json infoDictionary() const;
  std::optional<Json> infoValue(const std::string& key) const;
  // Tests change the configuration through these.
  void setInfoValue(const std::string& key, Json value);
  void removeInfoValue(const std::string& key);

  // "CFBundleIdentifier", or the default application id when absent.
  std::string bundleIdentifier() const;
  std::filesystem::path directory() const { return directory_; }
  // The resource file `name.ext` (ext may be empty), searched in the bundle
  // folder and its subfolders of one level; nothing when absent.
  std::optional<std::filesystem::path> resourcePath(const std::string& name,
                                                    const std::string& ext = "") const;
  // A service host from Info.json's "Service Hosts" (api, auth, analytics, …).
  std::string serviceHost(const std::string& name) const;

 private:
  std::filesystem::path directory_;
  mutable std::mutex mutex_;
  Json info_;
};

}  // namespace platform
