#include <gtest/gtest.h>

#include "platform/foundation/NotificationCenter.hpp"

using platform::Notification;
using platform::NotificationCenter;

TEST(NotificationCenter, DeliversObjectAndUserInfoToObserversOfThatNameOnly) {
  NotificationCenter center;
  int hits = 0;
  std::string section;
  auto a = center.addObserver("A", [&](const Notification& n) {
    ++hits;
    ASSERT_NE(n.objectAs<bool>(), nullptr);
    EXPECT_TRUE(*n.objectAs<bool>());
    section = n.userInfo["section"];
  });
  auto b = center.addObserver("B", [&](const Notification&) { hits += 100; });
  center.post("A", true, {{"section", "vpn"}});
  EXPECT_EQ(hits, 1);
  EXPECT_EQ(section, "vpn");
}

TEST(NotificationCenter, ObserverGoneWithItsObservationEvenDuringDelivery) {
  NotificationCenter center;
  int second = 0;
  platform::Observation secondObservation;
  auto first = center.addObserver("N", [&](const Notification&) { secondObservation.reset(); });
  secondObservation = center.addObserver("N", [&](const Notification&) { ++second; });
  center.post("N");
  EXPECT_EQ(second, 0);
  center.post("N");
  EXPECT_EQ(second, 0);
}
