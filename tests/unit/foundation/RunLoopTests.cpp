#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/foundation/ManualRunLoop.hpp"
#include "platform/foundation/Observable.hpp"
#include "platform/foundation/PollRunLoop.hpp"

using platform::ManualRunLoop;

TEST(ManualRunLoop, RunsTasksInDueOrderOnVirtualTime) {
  ManualRunLoop loop;
  std::vector<std::string> order;
  loop.postAfter(3.0, [&] { order.push_back("3s"); });
  loop.postAfter(1.0, [&] { order.push_back("1s"); });
  loop.post([&] { order.push_back("now-a"); });
  loop.post([&] { order.push_back("now-b"); });

  loop.advance(0.5);
  EXPECT_EQ(order, (std::vector<std::string>{"now-a", "now-b"}));
  loop.advance(0.5);
  EXPECT_EQ(order.back(), "1s");
  loop.advance(1.99);
  EXPECT_EQ(order.size(), 3u);
  loop.advance(0.01);
  EXPECT_EQ(order.back(), "3s");
  EXPECT_DOUBLE_EQ(loop.now(), 3.0);
}

TEST(ManualRunLoop, RepeatingTimerFiresEachPeriodUntilCancelled) {
  ManualRunLoop loop;
  int fired = 0;
  auto id = loop.scheduleRepeating(1.0, [&] { ++fired; });
  loop.advance(3.5);
  EXPECT_EQ(fired, 3);
  loop.cancel(id);
  loop.advance(10);
  EXPECT_EQ(fired, 3);
}

TEST(ManualRunLoop, TaskPostedFromATaskAtTheSameTimeRunsInTheSameTurn) {
  ManualRunLoop loop;
  bool inner = false;
  loop.post([&] { loop.post([&] { inner = true; }); });
  loop.runUntilIdle();
  EXPECT_TRUE(inner);
}

TEST(ManualRunLoop, TaskSeesTheVirtualTimeItWasDueAt) {
  ManualRunLoop loop;
  double seen = -1;
  loop.postAfter(2.0, [&] { seen = loop.now(); });
  loop.advance(5.0);
  EXPECT_DOUBLE_EQ(seen, 2.0);
}

TEST(ScopedManualRunLoop, InstallsMainLoopAndClockAndMovesTheClock) {
  auto& before = platform::RunLoop::main();
  {
    platform::ScopedManualRunLoop scoped;
    EXPECT_EQ(&platform::RunLoop::main(), &scoped.loop());
    auto start = platform::Clock::current().now();
    scoped.advance(15 * 24 * 3600.0);
    EXPECT_NEAR(platform::timeIntervalSince1970(platform::Clock::current().now()) -
                    platform::timeIntervalSince1970(start),
                15 * 24 * 3600.0, 1e-3);
  }
  EXPECT_EQ(&platform::RunLoop::main(), &before);
}

TEST(PollRunLoop, PostFromAnotherThreadWakesTheLoop) {
  platform::PollRunLoop loop;
  std::thread other([&] { loop.post([&] { loop.stop(); }); });
  loop.run();  // returns only when the posted task ran
  other.join();
}

TEST(PollRunLoop, StopBeforeRunEndsTheNextRunAtOnceAndOnlyThatOne) {
  platform::PollRunLoop loop;
  loop.stop();
  loop.run();  // returns at once
  int ran = 0;
  loop.post([&] {
    ++ran;
    loop.stop();
  });
  loop.run();  // runs again until the task stops it
  EXPECT_EQ(ran, 1);
}

TEST(Observable, NotifiesOnRealChangesUntilTheObservationEnds) {
  platform::Observable<int> value(1);
  std::vector<int> seen;
  {
    auto observation = value.observe([&](const int& v) { seen.push_back(v); });
    value.set(1);
    value.set(2);
  }
  value.set(3);
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));
}
