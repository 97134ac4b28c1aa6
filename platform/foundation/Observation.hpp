#pragma once

#include <functional>
#include <utility>

namespace platform {

// RAII registration handle: the observer is removed when the handle is
// destroyed or reset. Movable, not copyable.
class Observation {
 public:
  Observation() = default;
  explicit Observation(std::function<void()> remover) : remover_(std::move(remover)) {}
  Observation(const Observation&) = delete;
  Observation& operator=(const Observation&) = delete;
  Observation(Observation&& other) noexcept : remover_(std::exchange(other.remover_, nullptr)) {}
  Observation& operator=(Observation&& other) noexcept {
    if (this != &other) {
      reset();
      remover_ = std::exchange(other.remover_, nullptr);
    }
    return *this;
  }
  ~Observation() { reset(); }

  void reset() {
    if (auto remover = std::exchange(remover_, nullptr)) remover();
  }
  explicit operator bool() const { return static_cast<bool>(remover_); }

 private:
  std::function<void()> remover_;
};

}  // namespace platform
