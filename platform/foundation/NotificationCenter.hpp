#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/Json.hpp"
#include "platform/foundation/Observation.hpp"

namespace platform {

struct Notification {
  std::string name;
  std::any object;
  Json userInfo;  // an object, or null when there is none

  // The object as T, or nullptr when it holds something else.
  template <typename T>
  const T* objectAs() const {
    return std::any_cast<T>(&object);
  }
};

// Delivers notifications by name, synchronously on the posting thread.
// Observers hop to the main run loop themselves when they touch views.
class NotificationCenter {
 public:
  using Handler = std::function<void(const Notification&)>;

  static NotificationCenter& defaultCenter();

  // The handler stays registered while the returned Observation lives.
  [[nodiscard]] Observation addObserver(std::string name, Handler handler);
  void post(const std::string& name, std::any object = {}, Json userInfo = nullptr);

 private:
  struct Entry {
    std::uint64_t id;
    std::string name;
    std::shared_ptr<Handler> handler;
  };
  struct State {
    std::mutex mutex;
    std::uint64_t next = 1;
    std::vector<Entry> entries;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace platform
