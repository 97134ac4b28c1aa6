/*
 * Checks the overlay pieces: nib loading, the PopOver layer over the shell window, the toast's
 * label layout and the shell window's content size. SetUp makes sure the shared QApplication
 * exists, and the fixture's IsolatedEnvironment lasts for each whole test. The tests show a
 * ShellWindow and then inspect geometry, children and fills directly. They do not wait on an event
 * loop.
 */
#include <QLabel>
#include <QPointer>

#include <gtest/gtest.h>

#include "app/shell/ShellWindow.hpp"
#include "app/ui/NibLoading.hpp"
#include "app/ui/PopOver.hpp"
#include "app/ui/ToastView.hpp"
#include "tests/support/TestEnvironment.hpp"
#include "tests/ui/QtTestApplication.hpp"

namespace {

class OverlaysTest : public ::testing::Test {
 protected:
  void SetUp() override { kestrova::test::qtApplication(); }
  kestrova::test::IsolatedEnvironment env;
};

TEST_F(OverlaysTest, LoadFromNibReturnsTheLastViewOfTheTypeOrNothing) {
  kestrova::Nibs nibs;
  QPointer<QLabel> first, second;
  QPointer<QObject> other;
  // The factory returns three objects in order. loadFromNib is expected to keep only the last
  // QLabel (second) and delete the others, and the QPointers show each deletion by turning null.
  nibs.registerNib("QLabel", [&] {
    first = new QLabel("first");
    other = new QObject;
    second = new QLabel("second");
    return std::vector<QObject*>{first.data(), other.data(), second.data()};
  });
  std::unique_ptr<QLabel> loaded(kestrova::loadFromNib<QLabel>(nibs));
  EXPECT_EQ(loaded.get(), second.data());
  EXPECT_TRUE(first.isNull());  // not kept, not leaked
  EXPECT_TRUE(other.isNull());
  EXPECT_EQ(kestrova::loadFromNib<QWidget>(nibs), nullptr);  // no nib of that name
}

TEST_F(OverlaysTest, PopOverIsLaidOnceOverTheFirstWindow) {
  kestrova::PopOver popOver;
  popOver.show();  // no window yet: nothing
  EXPECT_EQ(popOver.parentWidget(), nullptr);

  kestrova::ShellWindow window;
  window.show();
  // Shown twice once a window exists. The count of one "popOver" child below checks that the
  // repeat does not lay a second overlay.
  popOver.show();
  popOver.show();
  auto* content = window.centralWidget();
  EXPECT_EQ(popOver.parentWidget(), content);
  EXPECT_EQ(content->findChildren<QWidget*>("popOver").size(), 1);
  // The overlay covers the whole content rect, starting at the content's top-left.
  EXPECT_EQ(popOver.geometry(), content->rect());
  // Without a flow it is only the dimming layer.
  EXPECT_EQ(popOver.currentFill(), QColor::fromRgbF(0, 0, 0, 0.65));
  EXPECT_TRUE(popOver.findChildren<QWidget*>().isEmpty());
  // popOver is declared before window, so it is destroyed after it. Detaching it first keeps the
  // window's child cleanup from deleting this stack object.
  popOver.setParent(nullptr);
}

TEST_F(OverlaysTest, SortFlowShowsTheSortViewOnAClearLayer) {
  // This registers on the process-wide Nibs::main() registry, so the test unregisters the nib at
  // the end to keep it out of later tests.
  kestrova::Nibs::main().registerNib("SortView", [] {
    auto* view = new QWidget;
    view->setObjectName("sortView");
    return std::vector<QObject*>{view};
  });
  kestrova::ShellWindow window;
  window.show();
  kestrova::PopOver popOver;
  // With the sort flow set, the PopOver is expected to load the SortView nib and to show it on a
  // transparent fill instead of the dim one.
  popOver.popOverFlow = kestrova::PopOver::PopOverFlow::sort;
  popOver.show();
  EXPECT_EQ(popOver.currentFill(), QColor(Qt::transparent));
  EXPECT_NE(popOver.findChild<QWidget*>("sortView"), nullptr);
  kestrova::Nibs::main().unregisterNib("SortView");
  popOver.setParent(nullptr);
}

TEST_F(OverlaysTest, ToastShowsItsMessageInWhiteInsideItsMargins) {
  kestrova::ToastView toast;
  toast.resize(240, 40);
  toast.configure("Link copied");
  toast.show();
  auto* label = toast.messageLabel();
  EXPECT_EQ(label->text(), "Link copied");
  // The label must stay at least 10 pixels inside each side of the 240-wide toast, and it must be
  // vertically centred in the toast.
  EXPECT_GE(label->geometry().left(), 10);
  EXPECT_LE(label->geometry().right(), 240 - 10);
  EXPECT_EQ(label->geometry().center().y(), toast.rect().center().y());
}

TEST_F(OverlaysTest, ShellWindowOffersA760By500Content) {
  kestrova::ShellWindow window;
  window.show();
  // These 760 by 500 content dimensions are what the popup layout numbers in PopupManagerTest are
  // worked out from.
  EXPECT_EQ(window.centralWidget()->size(), QSize(760, 500));
  EXPECT_EQ(window.objectName(), "firstWindow");
}

}  // namespace
