/*
 * Checks the Qt-backed platform widgets: QtRunLoop posting and timers, SheetAlert buttons and
 * answers, and tag lookup in a widget tree. The run-loop tests drive Qt's own event loop through
 * waitFor. waitFor pumps events in 10 ms slices until a condition holds or a deadline passes, so
 * the timing checks use real elapsed time and allow some slack. Each fixture ensures the shared
 * QApplication first, because widgets and posted work need it.
 */
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <QElapsedTimer>
#include <QPushButton>
#include <QThread>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/widgets/QtRunLoop.hpp"
#include "platform/widgets/SheetAlert.hpp"
#include "platform/widgets/ViewTags.hpp"
#include "tests/ui/QtTestApplication.hpp"

namespace {

using platform::widgets::QtRunLoop;
using platform::widgets::SheetAlert;

// Runs Qt's loop until the condition holds or the deadline passes.
bool waitFor(const std::function<bool()>& condition, int deadlineMs = 5000) {
  QElapsedTimer timer;
  timer.start();
  // waitFor returns false once more than deadlineMs have passed with the condition still false.
  // For example, waitFor([]{ return false; }, 100) simply pumps events for about 100 ms.
  while (!condition()) {
    if (timer.elapsed() > deadlineMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

class QtRunLoopTest : public ::testing::Test {
 protected:
  void SetUp() override { kestrova::test::qtApplication(); }
};

TEST_F(QtRunLoopTest, RunsPostsInOrderOnTheGuiThreadFromAnyThread) {
  QtRunLoop loop;
  std::vector<int> order;
  std::atomic<bool> offThread{false};
  loop.post([&] { order.push_back(1); });
  loop.post([&] { order.push_back(2); });
  // The third post comes from a std::thread, yet its block must still run on the GUI thread.
  // offThread records whether it did not.
  std::thread worker([&] {
    loop.post([&] {
      offThread = QThread::currentThread() != QCoreApplication::instance()->thread();
      order.push_back(3);
    });
  });
  // The join comes before the wait, so the cross-thread post has been made. The order check then
  // shows it queued after the two earlier posts.
  worker.join();
  ASSERT_TRUE(waitFor([&] { return order.size() == 3; }));
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(offThread);
}

TEST_F(QtRunLoopTest, TimersFireAfterTheirDelayRepeatAndCancel) {
  QtRunLoop loop;
  bool cancelledRan = false;
  double firedAt = -1;
  int ticks = 0;
  const double start = loop.now();
  // This timer is cancelled before any events are processed, so its 0.05 s block must never run.
  auto cancelled = loop.postAfter(0.05, [&] { cancelledRan = true; });
  loop.cancel(cancelled);
  loop.postAfter(0.1, [&] { firedAt = loop.now() - start; });
  // The lambda captures repeating by reference and reads it on its third tick, which happens after
  // scheduleRepeating has stored the returned id here.
  platform::TimerId repeating = 0;
  repeating = loop.scheduleRepeating(0.02, [&] {
    if (++ticks == 3) loop.cancel(repeating);
  });
  ASSERT_TRUE(waitFor([&] { return firedAt >= 0 && ticks >= 3; }));
  // The 0.09 bound leaves slack below the 0.1 s delay for timer precision.
  EXPECT_GE(firedAt, 0.09);
  EXPECT_FALSE(cancelledRan);
  // Cancelled from inside its own tick: no fourth run.
  waitFor([] { return false; }, 100);
  EXPECT_EQ(ticks, 3);
}

class SheetAlertTest : public ::testing::Test {
 protected:
  void SetUp() override { kestrova::test::qtApplication(); }
};

TEST_F(SheetAlertTest, ButtonsAnswerInTheOrderAdded) {
  // Each pass uses a fresh window and sheet. The three added buttons answer 1000, 1001 and 1002 in
  // the order added, and each is found by the object name sheetButton followed by its response.
  for (int pressed : {1000, 1001, 1002}) {
    QWidget window;
    window.show();
    auto* sheet = new SheetAlert;
    sheet->setMessageText("Title");
    sheet->setInformativeText("Message");
    sheet->addButton("One");
    sheet->addButton("Two");
    sheet->addButton("Three");
    // A fourth button is expected to be refused with nullptr.
    EXPECT_EQ(sheet->addButton("Four"), nullptr);
    std::vector<int> answers;
    sheet->beginSheetModal(&window, [&](int response) { answers.push_back(response); });
    EXPECT_EQ(SheetAlert::attachedSheet(&window), sheet);
    auto* button = window.findChild<QPushButton*>(QString("sheetButton%1").arg(pressed));
    ASSERT_NE(button, nullptr);
    button->click();
    sheet->answer(1000);  // a second answer is ignored
    EXPECT_EQ(answers, std::vector<int>{pressed});
  }
}

TEST_F(SheetAlertTest, WithoutButtonsOneDefaultButtonAnswers1000) {
  QWidget window;
  window.show();
  auto* sheet = new SheetAlert;
  int answer = 0;
  sheet->beginSheetModal(&window, [&](int response) { answer = response; });
  // With no buttons added, beginSheetModal is expected to supply exactly one.
  ASSERT_EQ(sheet->buttons().size(), 1u);
  sheet->buttons().front()->click();
  EXPECT_EQ(answer, 1000);
}

TEST(ViewTagsTest, FindsTheViewItselfFirstThenDepthFirst) {
  kestrova::test::qtApplication();
  QWidget root;
  auto* a = new QWidget(&root);
  auto* b = new QWidget(a);
  // At first only b is tagged, two levels below root, so the lookup must descend. Tagging root too
  // then shows that the view itself is checked before its children.
  platform::widgets::setViewTag(b, 2);
  EXPECT_EQ(platform::widgets::viewWithTag(&root, 2), b);
  EXPECT_EQ(platform::widgets::viewWithTag(&root, 7), nullptr);
  platform::widgets::setViewTag(&root, 2);
  EXPECT_EQ(platform::widgets::viewWithTag(&root, 2), &root);
}

}  // namespace
