/*
 * Keeps the launch instant in an atomic, so any thread can read it; it is 0 until recorded.
 */
#include "app/shell/LaunchTime.hpp"

#include <atomic>

#include "platform/foundation/Clock.hpp"

namespace kestrova {
namespace {
std::atomic<double> recorded{0.0};
}

double launchTime() { return recorded.load(); }

void recordLaunchTime() { recorded.store(platform::currentAbsoluteTime()); }

}  // namespace kestrova
