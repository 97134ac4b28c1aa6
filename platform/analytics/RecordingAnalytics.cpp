/*
 * A recording fake of EventTracking for tests. Each method appends a Call holding its kind, an
 * event or id, properties and a flag, and updates mirrored state: the super properties, the
 * distinct id and the geolocation switch. track also stores the super properties in effect at that
 * moment. Every accessor returns a copy taken under the mutex.
 */
#include "platform/analytics/RecordingAnalytics.hpp"

namespace platform::analytics {

void RecordingAnalytics::setUseIPAddressForGeoLocation(bool use) {
  std::lock_guard lock(mutex_);
  // The flag field carries `use` for this kind of call.
  calls_.push_back({Kind::SetUseIPAddressForGeoLocation, {}, std::nullopt, use});
  useIPAddressForGeoLocation_ = use;
}

void RecordingAnalytics::time(const std::string& event) {
  std::lock_guard lock(mutex_);
  calls_.push_back({Kind::Time, event, std::nullopt, false});
}

void RecordingAnalytics::track(const std::string& event, const std::optional<Properties>& properties) {
  std::lock_guard lock(mutex_);
  calls_.push_back({Kind::Track, event, properties, false});
  // Snapshots the super properties: register {a:1}, track "x", then clear, and the record of "x"
  // still shows {a:1}.
  tracked_.push_back({event, properties, superProperties_});
}

void RecordingAnalytics::identify(const std::string& distinctId, bool usePeople,
                                  std::function<void()> completion) {
  {
    std::lock_guard lock(mutex_);
    // The id goes in the event slot and usePeople in the flag.
    calls_.push_back({Kind::Identify, distinctId, std::nullopt, usePeople});
    distinctId_ = distinctId;
  }
  // The completion runs outside the lock, so it may call back into the recorder.
  if (completion) completion();
}

void RecordingAnalytics::registerSuperProperties(const Properties& properties) {
  std::lock_guard lock(mutex_);
  calls_.push_back({Kind::RegisterSuperProperties, {}, properties, false});
  for (const auto& [key, value] : properties) superProperties_[key] = value;
}

void RecordingAnalytics::clearSuperProperties() {
  std::lock_guard lock(mutex_);
  calls_.push_back({Kind::ClearSuperProperties, {}, std::nullopt, false});
  superProperties_.clear();
}

void RecordingAnalytics::reset(std::function<void()> completion) {
  {
    std::lock_guard lock(mutex_);
    calls_.push_back({Kind::Reset, {}, std::nullopt, false});
    superProperties_.clear();
    // reset leaves the call log and the geolocation switch as they were.
    distinctId_.reset();
  }
  if (completion) completion();
}

std::vector<RecordingAnalytics::Call> RecordingAnalytics::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<RecordingAnalytics::TrackedEvent> RecordingAnalytics::tracked() const {
  std::lock_guard lock(mutex_);
  return tracked_;
}

std::vector<std::string> RecordingAnalytics::trackedNames() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  for (const auto& event : tracked_) names.push_back(event.name);
  return names;
}

std::optional<RecordingAnalytics::TrackedEvent> RecordingAnalytics::lastTracked(
    const std::string& name) const {
  std::lock_guard lock(mutex_);
  // Searches from the newest record, so the most recent event with that name is returned.
  for (auto it = tracked_.rbegin(); it != tracked_.rend(); ++it) {
    if (it->name == name) return *it;
  }
  return std::nullopt;
}

Properties RecordingAnalytics::superProperties() const {
  std::lock_guard lock(mutex_);
  return superProperties_;
}

std::optional<std::string> RecordingAnalytics::distinctId() const {
  std::lock_guard lock(mutex_);
  return distinctId_;
}

// Stays nullopt until set, which tells "never called" apart from false.
std::optional<bool> RecordingAnalytics::useIPAddressForGeoLocation() const {
  std::lock_guard lock(mutex_);
  return useIPAddressForGeoLocation_;
}

// Empties every log and every mirrored value, including the geolocation switch that reset keeps.
void RecordingAnalytics::clear() {
  std::lock_guard lock(mutex_);
  calls_.clear();
  tracked_.clear();
  superProperties_.clear();
  distinctId_.reset();
  useIPAddressForGeoLocation_.reset();
}

}  // namespace platform::analytics
