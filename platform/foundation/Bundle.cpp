/*
 * Represents the application's resource folder and its Info.json settings. A process-wide main
 * bundle is created lazily from the located folder and can be replaced. Each bundle guards its
 * settings with its own mutex, and setters change only memory, never the file.
 */
#include "platform/foundation/Bundle.hpp"

#include <unistd.h>

#include <cstdlib>

#include "platform/foundation/AtomicFile.hpp"
#include "platform/foundation/Log.hpp"

namespace platform {

namespace {
std::mutex& mainMutex() {
  static std::mutex m;
  return m;
}
std::shared_ptr<Bundle>& mainSlot() {
  static std::shared_ptr<Bundle> slot;
  return slot;
}

// A missing or unreadable file gives an empty object silently; only text that parses to something
// other than an object is logged.
Json loadInfo(const std::filesystem::path& dir) {
  auto text = readFile(dir / "Info.json");
  if (!text) return Json::object();
  Json info = Json::parse(*text, nullptr, false);
  if (info.is_discarded() || !info.is_object()) {
    Log::tagged("Bundle", "Info.json in " + dir.string() + " is not a JSON object");
    return Json::object();
  }
  return info;
}
}  // namespace

Bundle::Bundle(std::filesystem::path directory)
    : directory_(std::move(directory)), info_(loadInfo(directory_)) {}

Bundle::Bundle(std::filesystem::path directory, Json info)
    : directory_(std::move(directory)), info_(std::move(info)) {}

std::filesystem::path Bundle::locateMainDirectory() {
  // A non-empty environment override wins without any check that the folder exists.
  if (const char* env = std::getenv("KESTROVA_BUNDLE_DIR"); env && *env) return env;
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // Without the executable's path, fall back to the current directory.
  if (ec) return std::filesystem::current_path() / "share" / "kestrova-vpn";
  auto dir = exe.parent_path();
  // bin/ and libexec/kestrova-vpn/ both sit beside share/.
  for (auto base : {dir.parent_path(), dir.parent_path().parent_path()}) {
    // For an executable at /usr/bin/app the first base is /usr; for /usr/libexec/<app>/helper the
    // second base reaches /usr. The first base holding Info.json wins.
    auto candidate = base / "share" / "kestrova-vpn";
    if (std::filesystem::exists(candidate / "Info.json", ec)) return candidate;
  }
  // Neither base has Info.json, so the first candidate is used anyway.
  return dir.parent_path() / "share" / "kestrova-vpn";
}

Bundle& Bundle::main() {
  std::lock_guard lock(mainMutex());
  auto& slot = mainSlot();
  if (!slot) slot = std::make_shared<Bundle>(locateMainDirectory());
  return *slot;
}

void Bundle::setMain(std::shared_ptr<Bundle> bundle) {
  std::lock_guard lock(mainMutex());
  mainSlot() = std::move(bundle);
}

Json Bundle::infoDictionary() const {
  std::lock_guard lock(mutex_);
  return info_;
}

std::optional<Json> Bundle::infoValue(const std::string& key) const {
  std::lock_guard lock(mutex_);
  if (auto it = info_.find(key); it != info_.end()) return *it;
  return std::nullopt;
}

void Bundle::setInfoValue(const std::string& key, Json value) {
  std::lock_guard lock(mutex_);
  info_[key] = std::move(value);
}

void Bundle::removeInfoValue(const std::string& key) {
  std::lock_guard lock(mutex_);
  info_.erase(key);
}

std::string Bundle::bundleIdentifier() const {
  auto v = infoValue("CFBundleIdentifier");
  // A value that is present but not a string also falls back to the default id.
  return v && v->is_string() ? v->get<std::string>() : std::string("com.kestrova.vpn");
}

std::optional<std::filesystem::path> Bundle::resourcePath(const std::string& name,
                                                          const std::string& ext) const {
  std::string file = ext.empty() ? name : name + "." + ext;
  std::error_code ec;
  // The top level is searched first, then each immediate subfolder in unspecified iteration order.
  // The first match wins, and an iteration error ends the search.
  if (std::filesystem::exists(directory_ / file, ec)) return directory_ / file;
  for (auto& entry : std::filesystem::directory_iterator(directory_, ec)) {
    if (entry.is_directory(ec) && std::filesystem::exists(entry.path() / file, ec))
      return entry.path() / file;
  }
  return std::nullopt;
}

std::string Bundle::serviceHost(const std::string& name) const {
  auto hosts = infoValue("Service Hosts");
  if (hosts && hosts->is_object() && hosts->contains(name) && (*hosts)[name].is_string())
    return (*hosts)[name].get<std::string>();
  // Empty when the table, the name or a string value is missing.
  return {};
}

}  // namespace platform
