#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "platform/foundation/ManualRunLoop.hpp"

namespace kestrova::test {

// Runs the manual main loop until the condition holds or the real-time
// deadline passes (work arrives from the HTTP worker thread).
inline bool runLoopUntil(platform::ManualRunLoop& loop, const std::function<bool()>& condition,
                         double deadlineSeconds = 10) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(deadlineSeconds);
  while (std::chrono::steady_clock::now() < deadline) {
    loop.runUntilIdle();
    if (condition()) return true;
    std::this_thread::yield();
  }
  loop.runUntilIdle();
  return condition();
}

}  // namespace kestrova::test
