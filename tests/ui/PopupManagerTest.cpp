/*
 * Checks PopupManager, the shared instance that lays a dimmed background with a card over the
 * shell window's content and fades it in and out. The fixture shows a fresh ShellWindow for each
 * test. Time moves only through env.loop().advance, so fade progress is checked at exact points:
 * part way at 0.15 s and complete at 0.3 s. showPopup fixes the message and the confirm title, so
 * each test varies only the cancel title, the title and the two actions.
 */
#include <memory>

#include <QTest>

#include <gtest/gtest.h>

#include "app/shell/ShellWindow.hpp"
#include "app/ui/CustomButtonView.hpp"
#include "app/ui/CustomView.hpp"
#include "app/ui/PopupManager.hpp"
#include "platform/foundation/Log.hpp"
#include "platform/widgets/Animation.hpp"
#include "tests/support/TestEnvironment.hpp"
#include "tests/ui/QtTestApplication.hpp"

namespace {

using kestrova::CustomButtonView;
using kestrova::PopupManager;

class PopupManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kestrova::test::qtApplication();
    window = std::make_unique<kestrova::ShellWindow>();
    window->show();
  }
  void TearDown() override {
    // TearDown dismisses any popup and lets a full second pass, so the fade-out has removed the
    // background before window.reset() destroys the content it is parented to.
    PopupManager::shared().dismiss();
    env.loop().advance(1.0);
    window.reset();
  }

  // Popups attach to the window's central widget, so button lookups search under it by object
  // name.
  QWidget* content() { return window->centralWidget(); }
  CustomButtonView* button(const char* name) {
    return content()->findChild<CustomButtonView*>(name);
  }
  void showPopup(std::optional<std::string> cancel, std::string title = "Title",
                 PopupManager::Action onCancel = {}, PopupManager::Action onConfirm = {}) {
    PopupManager::shared().show(title, "A message for the card.", cancel, "Confirm",
                                PopupManager::Colors::standard(), std::move(onCancel),
                                std::move(onConfirm));
  }

  kestrova::test::IsolatedEnvironment env;
  std::unique_ptr<kestrova::ShellWindow> window;
};

TEST_F(PopupManagerTest, WithoutAWindowNothingIsShown) {
  // The window is destroyed before the popup is shown, so there is no window to lay the popup
  // over.
  window.reset();
  showPopup("Cancel");
  EXPECT_EQ(PopupManager::shared().backgroundView(), nullptr);
}

TEST_F(PopupManagerTest, LaysTheCardOutByTheSizeRules) {
  // Log output is captured so the background frame line can be checked below.
  platform::LogCapture log;
  showPopup("Cancel");
  auto* background = PopupManager::shared().backgroundView();
  auto* card = PopupManager::shared().popupView();
  ASSERT_NE(background, nullptr);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(background->parentWidget(), content());
  // Anchored at the content's bottom-left corner: the 525-high layer over a
  // 500-high content overflows at the top, so the card sits 12.5 above the
  // content's middle.
  EXPECT_EQ(background->geometry(), QRect(0, -25, 760, 525));
  // The logged frame is the content's own 0, 0, 760, 500, not the 525-high geometry the layer ends
  // up with.
  EXPECT_TRUE(log.contains("[POPUP BG FRAME]: (0.0, 0.0, 760.0, 500.0)"));

  QFont titleFont, messageFont;
  titleFont.setPixelSize(20);
  messageFont.setPixelSize(14);
  // The card height is expected to be the measured title and message heights plus a fixed 100,
  // within one pixel for rounding.
  const double expected = PopupManager::textHeight("Title", titleFont, 260, 2) +
                          PopupManager::textHeight("A message for the card.", messageFont, 260, 2) + 100;
  EXPECT_EQ(card->width(), 300);
  EXPECT_NEAR(card->height(), expected, 1.0);
  EXPECT_EQ(card->geometry().center(), background->rect().center());
  // The layer spans y from -25 to 500, so its centre is (-25 + 500) / 2 = 237.5, which is 250 -
  // 12.5. The card is centred in the layer.
  EXPECT_NEAR(background->mapToParent(QRectF(card->geometry()).center()).y(), 250 - 12.5, 1.0);
  EXPECT_EQ(card->cornerRadius(), 10);

  // Two buttons: cancel 20 from the leading edge, confirm 20 inside the
  // trailing edge, both 20 above the bottom.
  auto* cancel = button("popupCancelButton");
  auto* confirm = button("popupConfirmButton");
  ASSERT_NE(cancel, nullptr);
  ASSERT_NE(confirm, nullptr);
  // Each button is (300 - 20 - 20 - 8) / 2 = 126 wide, so confirm starts at 20 + 126 + 8 = 154 and
  // ends at 280, 20 inside the edge. Both buttons are 30 high with their tops at height - 50.
  EXPECT_EQ(cancel->geometry(), QRect(20, card->height() - 50, 126, 30));
  EXPECT_EQ(confirm->geometry(), QRect(154, card->height() - 50, 126, 30));
  EXPECT_EQ(confirm->cornerRadius(), 8);
}

TEST_F(PopupManagerTest, AnEmptyCancelTitleGivesOneCentredConfirmButton) {
  // Both a missing cancel title and an empty one must drop the cancel button.
  for (std::optional<std::string> cancel : {std::optional<std::string>(), std::optional<std::string>("")}) {
    showPopup(cancel);
    EXPECT_EQ(button("popupCancelButton"), nullptr);
    auto* confirm = button("popupConfirmButton");
    ASSERT_NE(confirm, nullptr);
    // A lone confirm button is centred: (300 - 126) / 2 = 87.
    EXPECT_EQ(confirm->x(), (300 - 126) / 2);
    // The fade-out finishes before the next pass, so findChild sees only the new popup's buttons.
    PopupManager::shared().dismiss();
    env.loop().advance(0.5);
  }
}

TEST_F(PopupManagerTest, ALongerTitleMakesTheCardTallerByItsExtraLines) {
  showPopup("Cancel", "Short");
  const int oneLine = PopupManager::shared().popupView()->height();
  const std::string longTitle =
      "A title long enough to wrap over three lines of the card at its fixed width of text";
  showPopup("Cancel", longTitle);
  const int threeLines = PopupManager::shared().popupView()->height();
  QFont font;
  font.setPixelSize(20);
  const double extra = PopupManager::textHeight(longTitle, font, 260, 2) -
                       PopupManager::textHeight("Short", font, 260, 2);
  // The long title adds more than two line heights, which shows that it really wraps.
  EXPECT_GT(extra, 2 * QFontMetricsF(font).height());
  // The card grows by the text's extra height, within a pixel.
  EXPECT_NEAR(threeLines - oneLine, extra, 1.0);
}

TEST_F(PopupManagerTest, FadesInAndOutOverThreeTenthsOfASecond) {
  showPopup("Cancel");
  QPointer<QWidget> background = PopupManager::shared().backgroundView();
  // Alpha is 0 as shown. runUntilIdle first runs whatever is already queued, so the 0.15 s steps
  // count from the start of the fade.
  EXPECT_DOUBLE_EQ(platform::widgets::alpha(background), 0.0);
  env.loop().runUntilIdle();
  env.loop().advance(0.15);
  EXPECT_GT(platform::widgets::alpha(background), 0.0);
  EXPECT_LT(platform::widgets::alpha(background), 1.0);
  env.loop().advance(0.15);
  EXPECT_DOUBLE_EQ(platform::widgets::alpha(background), 1.0);

  PopupManager::shared().dismiss();
  env.loop().runUntilIdle();
  // After 0.25 s of the 0.3 s fade-out the layer still exists and is partly transparent. Another
  // 0.06 s passes the end, and the background is deleted, which the QPointer shows by turning
  // null.
  env.loop().advance(0.25);
  ASSERT_FALSE(background.isNull());
  EXPECT_LT(platform::widgets::alpha(background), 1.0);
  env.loop().advance(0.06);
  EXPECT_TRUE(background.isNull());
  // A dismissal with nothing up does nothing.
  PopupManager::shared().dismiss();
  env.loop().advance(1.0);
}

TEST_F(PopupManagerTest, ButtonsRunTheirActionBeforeTheFadeThenClose) {
  struct Case {
    const char* button;
    int cancelRuns, confirmRuns;
  };
  // Each case clicks one button and expects only that button's action to run, exactly once.
  for (const Case& c : {Case{"popupCancelButton", 1, 0}, Case{"popupConfirmButton", 0, 1}}) {
    int cancels = 0, confirms = 0;
    double alphaAtAction = -1;
    showPopup("Cancel", "Title", [&] { ++cancels; }, [&] {
      ++confirms;
      // This reads alpha inside the confirm action. A value of 1.0 means the action runs before
      // the fade-out starts.
      alphaAtAction = platform::widgets::alpha(PopupManager::shared().backgroundView());
    });
    QPointer<QWidget> background = PopupManager::shared().backgroundView();
    // The 0.3 s fade-in finishes before the click.
    env.loop().advance(0.3);
    QTest::mouseClick(button(c.button), Qt::LeftButton);
    EXPECT_EQ(cancels, c.cancelRuns) << c.button;
    EXPECT_EQ(confirms, c.confirmRuns) << c.button;
    if (c.confirmRuns) {
      EXPECT_DOUBLE_EQ(alphaAtAction, 1.0);
    }
    // The extra 0.31 s covers the whole 0.3 s fade-out.
    env.loop().advance(0.31);
    EXPECT_TRUE(background.isNull()) << c.button;
  }
}

TEST_F(PopupManagerTest, AClickOnTheDimmedLayerLeavesThePopupUp) {
  int actions = 0;
  showPopup("Cancel", "Title", [&] { ++actions; }, [&] { ++actions; });
  env.loop().advance(0.3);
  auto* background = PopupManager::shared().backgroundView();
  // The point (5, 5) lies on the dimmed layer, well left of the card, which starts at x = (760 -
  // 300) / 2 = 230.
  QTest::mouseClick(background, Qt::LeftButton, {}, QPoint(5, 5));
  env.loop().advance(1.0);
  EXPECT_EQ(PopupManager::shared().backgroundView(), background);
  EXPECT_EQ(actions, 0);
}

TEST_F(PopupManagerTest, ASecondPopupTakesTheFirstDownAndSurvivesItsFade) {
  showPopup("Cancel", "First");
  QPointer<QWidget> first = PopupManager::shared().backgroundView();
  // The second popup replaces the first while the first's fade-in is 0.1 s along. After 0.35 s the
  // first is deleted and the second is fully shown, so the first's fade-out must not affect the
  // second.
  env.loop().advance(0.1);
  showPopup("Cancel", "Second");
  QPointer<QWidget> second = PopupManager::shared().backgroundView();
  ASSERT_NE(first, second);
  env.loop().advance(0.35);
  EXPECT_TRUE(first.isNull());
  ASSERT_FALSE(second.isNull());
  EXPECT_DOUBLE_EQ(platform::widgets::alpha(second), 1.0);
  // Dismissing the first's replacement later removes only the second.
  PopupManager::shared().dismiss();
  env.loop().advance(0.35);
  EXPECT_TRUE(second.isNull());
}

TEST_F(PopupManagerTest, FallbackWarningWiresItsClosuresToTheRightButtons) {
  std::string ran;
  // showFallbackWarning takes the confirm closure first and the cancel closure second. Clicking
  // cancel must run only the second closure.
  PopupManager::showFallbackWarning([&] { ran += "confirm"; }, [&] { ran += "cancel"; });
  env.loop().advance(0.3);
  QTest::mouseClick(button("popupCancelButton"), Qt::LeftButton);
  EXPECT_EQ(ran, "cancel");
}

}  // namespace
