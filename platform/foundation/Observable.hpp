#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "platform/foundation/Observation.hpp"

namespace platform {

// A value that tells its observers when it changes. Main-thread only, like
// the models that own it.
template <typename T>
class Observable {
 public:
  using Handler = std::function<void(const T&)>;

  Observable() : state_(std::make_shared<State>()) {}
  explicit Observable(T initial) : value_(std::move(initial)), state_(std::make_shared<State>()) {}
  Observable(const Observable&) = delete;
  Observable& operator=(const Observable&) = delete;

  const T& get() const { return value_; }
  operator const T&() const { return value_; }

  // Notifies only on a real change, so bindings do not loop.
  void set(T value) {
    if constexpr (requires(const T& a, const T& b) { a == b; }) {
      if (value == value_) return;
    }
    value_ = std::move(value);
    notify();
  }

  // Calls the handler at once with the current value, then on every change.
  Observation observe(Handler handler) {
    handler(value_);
    return observeChanges(std::move(handler));
  }

  Observation observeChanges(Handler handler) {
    auto id = state_->next++;
    state_->handlers.emplace(id, std::move(handler));
    std::weak_ptr<State> weak = state_;
    return Observation([weak, id] {
      if (auto s = weak.lock()) s->handlers.erase(id);
    });
  }

 private:
  struct State {
    std::uint64_t next = 1;
    std::map<std::uint64_t, Handler> handlers;
  };

  void notify() {
    auto copy = state_->handlers;  // a handler may remove itself
    for (auto& [id, h] : copy) {
      if (state_->handlers.count(id)) h(value_);
    }
  }

  T value_{};
  std::shared_ptr<State> state_;
};

}  // namespace platform
