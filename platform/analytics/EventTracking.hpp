#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/analytics/Value.hpp"

namespace platform::analytics {

// The operations of an analytics instance that the application uses. The
// real client and the recording fake both provide them, so models can be
// tested with the fake.
class EventTracking {
 public:
  virtual ~EventTracking() = default;

  // Whether the service derives an event's geolocation from the sender's
  // address (true) or from the "ip" the event carries (false).
  virtual void setUseIPAddressForGeoLocation(bool use) = 0;
  // Starts the timer of an event; the next track of it carries "$duration".
  virtual void time(const std::string& event) = 0;
  virtual void track(const std::string& event, const std::optional<Properties>& properties) = 0;
  virtual void identify(const std::string& distinctId, bool usePeople,
                        std::function<void()> completion) = 0;
  virtual void registerSuperProperties(const Properties& properties) = 0;
  virtual void clearSuperProperties() = 0;
  // Forgets the identity, the super properties and the running timers.
  virtual void reset(std::function<void()> completion) = 0;
};

}  // namespace platform::analytics
