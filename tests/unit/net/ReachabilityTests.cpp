/*
 * Checks that reachability changes from a manually driven source reach the listener only when the
 * manual run loop runs, in order, and stop after stopListening; the netlink test only checks that
 * a route query can answer here.
 */
#include <gtest/gtest.h>

#include "platform/foundation/ManualRunLoop.hpp"
#include "platform/net/Reachability.hpp"

using namespace platform::net;

TEST(Reachability, ReportsEachChangeOnTheLoop) {
  platform::ScopedManualRunLoop scoped;
  auto source = std::make_unique<ManualReachabilitySource>();
  auto* manual = source.get();
  Reachability reachability(std::move(source));
  std::vector<ReachabilityStatus> seen;
  ASSERT_TRUE(reachability.startListening(scoped.loop(), [&](ReachabilityStatus s) { seen.push_back(s); }));
  manual->setReachable(false);
  manual->setReachable(true);
  EXPECT_TRUE(seen.empty()) << "delivered only when the loop runs";
  scoped.runUntilIdle();
  EXPECT_EQ(seen, (std::vector{ReachabilityStatus::NotReachable, ReachabilityStatus::Reachable}));
  EXPECT_EQ(reachability.status(), ReachabilityStatus::Reachable);

  reachability.stopListening();
  // After stopListening this queued change must never reach the listener.
  manual->setReachable(false);
  scoped.runUntilIdle();
  EXPECT_EQ(seen.size(), 2u);
}

TEST(Reachability, NetlinkReadsTheRoutingTable) {
  auto answer = NetlinkRouteSource::hasDefaultRoute();
  if (!answer) GTEST_SKIP() << "netlink is not available here";
  SUCCEED();
}
