/*
 * Benchmarks the foundation layer: user defaults writes and reads against a scratch file,
 * notification posting to several observers, and timer dispatch on a manual run loop. Each
 * defaults benchmark keeps its store in an inner block, so the store is destroyed before the file
 * is removed.
 */
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/foundation/ManualRunLoop.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/UserDefaults.hpp"

namespace {
std::filesystem::path scratchFile() {
  // The process id in the name keeps parallel runs from sharing one file.
  return std::filesystem::temp_directory_path() / ("kestrova-bench-" + std::to_string(::getpid()) + ".json");
}
}  // namespace

// Every change is written through atomically; this shows what a burst of
// settings changes costs with a store of `range(0)` keys.
static void BM_UserDefaultsSetWriteThrough(benchmark::State& state) {
  auto path = scratchFile();
  {
    platform::UserDefaults defaults(path);
    // Seeding range(0) keys first gives each timed write a store of that size.
    for (int i = 0; i < state.range(0); ++i) defaults.setInteger("seed." + std::to_string(i), i);
    int64_t n = 0;
    // Incrementing n gives every timed write a new value.
    for (auto _ : state) defaults.setInteger("counter", ++n);
  }
  std::filesystem::remove(path);
}
BENCHMARK(BM_UserDefaultsSetWriteThrough)->Arg(10)->Arg(200)->Arg(2000);

static void BM_UserDefaultsRead(benchmark::State& state) {
  auto path = scratchFile();
  {
    platform::UserDefaults defaults(path);
    defaults.setString("UserPreferences.vpnUsername", "alice");
    for (auto _ : state) benchmark::DoNotOptimize(defaults.stringForKey("UserPreferences.vpnUsername"));
  }
  std::filesystem::remove(path);
}
BENCHMARK(BM_UserDefaultsRead);

static void BM_NotificationPost(benchmark::State& state) {
  platform::NotificationCenter center;
  std::vector<platform::Observation> observations;
  int hits = 0;
  for (int i = 0; i < state.range(0); ++i)
    observations.push_back(center.addObserver("n" + std::to_string(i % 8), [&](const platform::Notification&) { ++hits; }));
  for (auto _ : state) center.post("n0", true);
  benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_NotificationPost)->Arg(8)->Arg(256);

static void BM_ManualRunLoopTimers(benchmark::State& state) {
  platform::ManualRunLoop loop;
  for (auto _ : state) {
    // Delays run from 0 to 0.999 seconds, all below the 1.0-second advance.
    for (int i = 0; i < 1000; ++i) loop.postAfter(i * 0.001, [] {});
    loop.advance(1.0);
  }
}
BENCHMARK(BM_ManualRunLoopTimers);
