#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Observation.hpp"

namespace platform::desktop {

// Notifications between programs of the same user: a posted notification is
// a broadcast signal on the session D-Bus carrying the name and the object
// (a text). Observers are called on the thread that added them, which must
// run a Qt event loop.
class DistributedNotificationCenter {
 public:
  using Handler = std::function<void(const std::string& name, const std::string& object)>;

  static DistributedNotificationCenter& defaultCenter();

  // False when the signal could not be queued (no session bus).
  bool post(const std::string& name, const std::string& object);

  // Calls `handler` for every notification `name` whose object equals
  // `object` exactly (any object when absent). The bus does the filtering,
  // and when this returns the bus already routes matching signals to us, so
  // a notification posted after this call is not missed. An empty
  // Observation means there is no session bus.
  [[nodiscard]] Observation addObserver(const std::string& name, std::optional<std::string> object,
                                        Handler handler);

  // The signal's coordinates; every program of ours uses the same ones.
  static constexpr const char* kPath = "/com/kestrova/DistributedNotificationCenter";
  static constexpr const char* kInterface = "com.kestrova.DistributedNotificationCenter";
  static constexpr const char* kMember = "Notification";

 private:
  DistributedNotificationCenter() = default;
};

}  // namespace platform::desktop
