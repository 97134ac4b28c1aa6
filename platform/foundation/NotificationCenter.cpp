/*
 * Keeps named handlers in state held by a shared pointer, which registration handles reach only
 * through a weak pointer, so removing one after the center is gone does nothing. post gathers the
 * matching handlers under the lock and calls them with it released, so a handler may add
 * observers, drop observations or post again without deadlocking on the mutex.
 */
#include "platform/foundation/NotificationCenter.hpp"

#include <algorithm>

namespace platform {

NotificationCenter& NotificationCenter::defaultCenter() {
  static NotificationCenter center;
  return center;
}

Observation NotificationCenter::addObserver(std::string name, Handler handler) {
  std::lock_guard lock(state_->mutex);
  auto id = state_->next++;
  state_->entries.push_back({id, std::move(name), std::make_shared<Handler>(std::move(handler))});
  std::weak_ptr<State> weak = state_;
  return Observation([weak, id] {
    if (auto state = weak.lock()) {
      std::lock_guard lock(state->mutex);
      std::erase_if(state->entries, [id](const Entry& e) { return e.id == id; });
    }
  });
}

void NotificationCenter::post(const std::string& name, std::any object, Json userInfo) {
  // Handlers are held by shared pointer, so one removed during delivery stays alive until this
  // post ends.
  std::vector<std::pair<std::uint64_t, std::shared_ptr<Handler>>> targets;
  {
    std::lock_guard lock(state_->mutex);
    for (auto& e : state_->entries)
      if (e.name == name) targets.emplace_back(e.id, e.handler);
  }
  Notification n{name, std::move(object), std::move(userInfo)};
  for (auto& [id, handler] : targets) {
    bool stillRegistered;
    {
      // An observer removed by an earlier handler of this post is skipped.
      std::lock_guard lock(state_->mutex);
      stillRegistered = std::any_of(state_->entries.begin(), state_->entries.end(),
                                    [id = id](const Entry& e) { return e.id == id; });
    }
    if (stillRegistered) (*handler)(n);
  }
}

}  // namespace platform
