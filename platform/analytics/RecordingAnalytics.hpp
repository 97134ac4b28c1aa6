#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/analytics/EventTracking.hpp"

namespace platform::analytics {

// A fake analytics instance for tests: records every call in order and keeps
// the state the real client would (super properties, identity, switch).
// Completions run at once. Safe to use from any thread.
class RecordingAnalytics final : public EventTracking {
 public:
  enum class Kind {
    SetUseIPAddressForGeoLocation,
    Time,
    Track,
    Identify,
    RegisterSuperProperties,
    ClearSuperProperties,
    Reset,
  };
  struct Call {
    Kind kind;
    std::string name;                       // event name or distinct id
    std::optional<Properties> properties;   // track, registerSuperProperties
    bool flag = false;                      // geolocation switch, usePeople
  };
  struct TrackedEvent {
    std::string name;
    std::optional<Properties> properties;
    Properties superProperties;  // in force when it was tracked
  };

  void setUseIPAddressForGeoLocation(bool use) override;
  void time(const std::string& event) override;
  void track(const std::string& event, const std::optional<Properties>& properties) override;
  void identify(const std::string& distinctId, bool usePeople,
                std::function<void()> completion) override;
  void registerSuperProperties(const Properties& properties) override;
  void clearSuperProperties() override;
  void reset(std::function<void()> completion) override;

  std::vector<Call> calls() const;
  std::vector<TrackedEvent> tracked() const;
  std::vector<std::string> trackedNames() const;
  // The latest event of that name.
  std::optional<TrackedEvent> lastTracked(const std::string& name) const;
  Properties superProperties() const;
  std::optional<std::string> distinctId() const;
  std::optional<bool> useIPAddressForGeoLocation() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<Call> calls_;
  std::vector<TrackedEvent> tracked_;
  Properties superProperties_;
  std::optional<std::string> distinctId_;
  std::optional<bool> useIPAddressForGeoLocation_;
};

}  // namespace platform::analytics
