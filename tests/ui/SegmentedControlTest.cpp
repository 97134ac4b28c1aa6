/*
 * Checks CustomSegmentedControl: title parsing, segment and indicator geometry, and how a
 * selection is reported. The fixture builds a two-segment control, 300 by 40. It records both ways
 * a selection is announced: the onSegmentSelected handler, into handled, and the notification
 * posted under kSettingsSegmentedControlSwitch, into posted. The indicator slide and the
 * one-second click lockout run on the isolated environment's manual loop, so they move only when a
 * test advances it.
 */
#include <QTest>

#include <gtest/gtest.h>

#include "app/ui/CustomSegmentedControl.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "tests/support/TestEnvironment.hpp"
#include "tests/ui/QtTestApplication.hpp"

namespace {

using kestrova::CustomSegmentedControl;

class SegmentedControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kestrova::test::qtApplication();
    control = std::make_unique<CustomSegmentedControl>();
    control->setSegmentsTitles("VPN, App");
    control->resize(300, 40);
    control->show();
    observation = platform::NotificationCenter::defaultCenter().addObserver(
        kestrova::kSettingsSegmentedControlSwitch,
        [this](const platform::Notification& n) { posted.push_back(n.userInfo); });
    control->onSegmentSelected = [this](std::int64_t index) { handled.push_back(index); };
  }

  // Clicks the segment widget at the given index with the left button.
  void click(int index) { QTest::mouseClick(control->segments().at(index), Qt::LeftButton); }

  kestrova::test::IsolatedEnvironment env;
  std::unique_ptr<CustomSegmentedControl> control;
  std::vector<platform::Json> posted;
  std::vector<std::int64_t> handled;
  platform::Observation observation;
};

TEST(SegmentedTitlesTest, SplitsAtCommasDroppingEmptyPiecesAndTrimming) {
  struct Case {
    std::string text;
    std::vector<std::string> titles;
  };
  // Text is split at each comma, each piece is trimmed of spaces and tabs, and empty pieces are
  // dropped. So both "" and "," give no titles.
  const std::vector<Case> cases = {
      {"VPN, App", {"VPN", "App"}},
      {"VPN,,App, ", {"VPN", "App"}},
      {" \tOne\t ,Two words ", {"One", "Two words"}},
      {"", {}},
      {",", {}},
      {"Solo", {"Solo"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CustomSegmentedControl::parseTitles(c.text), c.titles) << '"' << c.text << '"';
  }
}

TEST_F(SegmentedControlTest, SegmentsShareTheWidthAndTheIndicatorSitsUnderTheSelection) {
  ASSERT_EQ(control->segments().size(), 2u);
  EXPECT_EQ(control->segments()[0]->text(), "VPN");
  EXPECT_EQ(control->segments()[1]->text(), "App");
  // Each segment takes half of the 300 width. The indicator is 30 high at y 5, which centres it in
  // the 40-high control.
  EXPECT_EQ(control->segments()[0]->geometry(), QRect(0, 10, 150, 40));
  EXPECT_EQ(control->segments()[1]->geometry(), QRect(150, 10, 150, 40));
  EXPECT_EQ(control->selectionIndicator()->geometry(), QRect(0, 5, 150, 30));
  EXPECT_EQ(control->cornerRadius(), 17);
}

TEST_F(SegmentedControlTest, AClickSelectsCallsTheHandlerAndPostsTheSection) {
  click(1);
  EXPECT_EQ(control->selectedSegmentIndex(), 1);
  EXPECT_EQ(handled, std::vector<std::int64_t>{1});
  ASSERT_EQ(posted.size(), 1u);
  // Index 1 posts section "app". Later, index 0 posts "vpn".
  EXPECT_EQ(posted[0], (platform::Json{{"section", "app"}}));
  // The indicator slides over 0.3 s.
  env.loop().advance(0.3);
  EXPECT_EQ(control->selectionIndicator()->geometry(), QRect(150, 5, 150, 30));

  click(0);
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[1], (platform::Json{{"section", "vpn"}}));
}

TEST_F(SegmentedControlTest, TheSelectedSegmentAndARepeatWithinASecondAreIgnored) {
  click(0);  // already selected
  EXPECT_TRUE(posted.empty());
  EXPECT_TRUE(handled.empty());

  click(1);
  control->setSelectedSegmentIndex(0);  // moved back in code
  // A click locks the clicked segment for one second. At 0.9 s a click is dropped even though
  // setSelectedSegmentIndex(0) made segment 1 selectable again. At 1.0 s the click goes through.
  env.loop().advance(0.9);
  click(1);  // the label's recogniser is still off
  EXPECT_EQ(posted.size(), 1u);
  env.loop().advance(0.1);
  click(1);
  EXPECT_EQ(posted.size(), 2u);
}

TEST_F(SegmentedControlTest, AnIndexOutOfRangeRestylesWithoutMovingTheIndicator) {
  const QRect before = control->selectionIndicator()->geometry();
  // Index 5 lies past both segments. The indicator stays where it was, and neither segment is
  // styled as selected, so both show the same text colour.
  control->setSelectedSegmentIndex(5);
  env.loop().advance(0.5);
  EXPECT_EQ(control->selectionIndicator()->geometry(), before);
  EXPECT_EQ(control->segments()[0]->palette().color(QPalette::WindowText),
            control->segments()[1]->palette().color(QPalette::WindowText));

  // A title string of only a comma leaves no segments, and the indicator still keeps its old
  // geometry.
  control->setSegmentsTitles(",");
  EXPECT_TRUE(control->segments().empty());
  EXPECT_EQ(control->selectionIndicator()->geometry(), before);
}

}  // namespace
