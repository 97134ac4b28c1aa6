/*
 * Widget tests for the custom controls, each built inside an IsolatedEnvironment, so assets,
 * defaults and the main run loop are private and the clock moves only when a test advances it.
 * They check what the controls expose: child frames and labels, palettes, fonts, icons, and the
 * layer values for corners, fill, shadow, gradient frames and the curve's animated shape.
 */
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include "app/ui/BezierPathCurveView.hpp"
#include "app/ui/CustomBoxView.hpp"
#include "app/ui/CustomButton.hpp"
#include "app/ui/CustomGradientView.hpp"
#include "app/ui/CustomStackView.hpp"
#include "app/ui/CustomTabView.hpp"
#include "app/ui/CustomView.hpp"
#include "app/ui/QXButton.hpp"
#include "app/ui/QXTextFieldCell.hpp"
#include "app/ui/TabButton.hpp"
#include "platform/widgets/Assets.hpp"
#include "platform/widgets/ViewTags.hpp"
#include "tests/support/TestEnvironment.hpp"
#include "tests/ui/QtTestApplication.hpp"

namespace {

using kestrova::Layer;

class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override { kestrova::test::qtApplication(); }
  // Members are built before SetUp runs, so every control in a test is created inside the isolated
  // environment.
  kestrova::test::IsolatedEnvironment env;
};

TEST_F(ControlsTest, TabButtonKeepsOneBadgeAndRemovesItAtZero) {
  kestrova::TabButton tab;
  tab.resize(200, 40);
  tab.setCount(3);
  QPointer<QFrame> badge = tab.boxCount();
  ASSERT_FALSE(badge.isNull());
  EXPECT_EQ(tab.labelCount()->text(), "3");
  // Worked geometry: 200 wide minus a 10 margin minus the 22-wide badge puts it at x 168, and (40
  // − 22) / 2 gives y 9.
  EXPECT_EQ(badge->geometry(), QRect(200 - 10 - 22, 9, 22, 22));

  tab.setCount(5);
  // A new count reuses the same frame; the QPointer would turn null if it had been replaced.
  EXPECT_EQ(tab.boxCount(), badge.data());
  EXPECT_EQ(tab.findChildren<QFrame*>("tabBadge").size(), 1);
  EXPECT_EQ(tab.labelCount()->text(), "5");

  // At zero the badge is deleted, which nulls the QPointer and both accessors.
  tab.setCount(0);
  EXPECT_TRUE(badge.isNull());
  EXPECT_EQ(tab.boxCount(), nullptr);
  EXPECT_EQ(tab.labelCount(), nullptr);
}

TEST_F(ControlsTest, TabButtonTakesTheColoursAndImageOfItsSelection) {
  kestrova::TabButton tab;
  QPixmap pixmap(8, 8);
  pixmap.fill(Qt::green);
  tab.setLeadingImage(QIcon(pixmap));
  tab.setTitleColor(Qt::gray);
  tab.setBackgroundColor(Qt::white);
  tab.setSelectedTitleColor(Qt::black);
  tab.setSelectedBackgroundColor(Qt::blue);
  EXPECT_FALSE(tab.icon().isNull());

  // Selected colours and Medium weight apply; without a selected image the icon is cleared rather
  // than keeping the leading image.
  tab.setSelected(true);  // no selected image: none shown
  EXPECT_TRUE(tab.icon().isNull());
  EXPECT_EQ(tab.palette().color(QPalette::ButtonText), QColor(Qt::black));
  EXPECT_EQ(tab.currentFill(), QColor(Qt::blue));
  EXPECT_EQ(tab.font().weight(), QFont::Medium);

  tab.setSelected(false);
  EXPECT_FALSE(tab.icon().isNull());
  EXPECT_EQ(tab.palette().color(QPalette::ButtonText), QColor(Qt::gray));
  EXPECT_EQ(tab.font().weight(), QFont::Normal);
}

TEST_F(ControlsTest, CustomTabViewShowsItsMarkerOnlyWhenSelected) {
  kestrova::CustomTabView tab;
  auto* title = new QLabel("Tab", &tab);
  auto* marker = new QWidget(&tab);
  // The tab finds its title and marker by tag, not by type or order.
  platform::widgets::setViewTag(title, kestrova::CustomTabView::kTitleTag);
  platform::widgets::setViewTag(marker, kestrova::CustomTabView::kMarkerTag);
  tab.show();
  tab.setIsSelected(false);
  EXPECT_FALSE(marker->isVisible());
  EXPECT_EQ(title->palette().color(QPalette::WindowText), QColor(111, 118, 124));
  tab.setIsSelected(true);
  EXPECT_TRUE(marker->isVisible());
  EXPECT_TRUE(title->font().bold());
}

TEST_F(ControlsTest, QXButtonInstallsHoverTrackingOnlyWhenAskedAndOnce) {
  kestrova::QXButton button;
  // hoverable() starts true, yet no tracking area exists until setHoverable(true) is called
  // explicitly.
  EXPECT_TRUE(button.hoverable());
  EXPECT_FALSE(button.hasTrackingArea());  // the stored default installs nothing
  button.setHoverable(true);
  // The repeated call must leave a state that a single setHoverable(false) clears.
  button.setHoverable(true);
  EXPECT_TRUE(button.hasTrackingArea());
  button.setHoverable(false);
  EXPECT_FALSE(button.hasTrackingArea());
}

TEST_F(ControlsTest, QXButtonRevertsToTheNormalImageBeforeTheAction) {
  kestrova::QXButton button;
  QPixmap normal(4, 4), hover(4, 4);
  normal.fill(Qt::red);
  hover.fill(Qt::blue);
  button.setNormalImage(QIcon(normal));
  button.setHoverImage(QIcon(hover));
  button.setRevertOnClick(true);
  // Showing the hover image stands for the pointer being over the button.
  button.setIcon(QIcon(hover));  // the pointer is inside
  QColor seen;
  QObject::connect(&button, &QPushButton::clicked, [&] {
    // Samples the icon inside the clicked handler; red means the revert happened before the signal
    // was emitted.
    seen = button.icon().pixmap(4, 4).toImage().pixelColor(0, 0);
  });
  button.click();
  EXPECT_EQ(seen, QColor(Qt::red));
}

TEST_F(ControlsTest, CustomButtonRoundsByATenthOfItsHeightAtThatMoment) {
  kestrova::CustomButton button;
  button.resize(100, 40);
  button.setRoundCorners(true);
  // Worked radius: a tenth of the 40 height is 4, and it stays 4 after growing to 80 because it is
  // taken only when rounding is turned on.
  EXPECT_DOUBLE_EQ(button.layer().cornerRadius, 4.0);
  button.resize(100, 80);
  EXPECT_DOUBLE_EQ(button.layer().cornerRadius, 4.0);
  button.setEnableGradient(true);
  button.setEnableGradient(true);
  ASSERT_EQ(button.gradientLayers().size(), 2u);
  // The frame is twice the 100 by 80 button, centred on it: x −50, y −40.
  EXPECT_EQ(button.gradientLayers()[0].frame, QRectF(-50, -40, 200, 160));
}

TEST_F(ControlsTest, TextFieldCellCentresTheTextRectangle) {
  struct Case {
    QRectF inherited;
    double natural;
    QRectF expected;
  };
  // A 17-high text in 30 is centred at y (30 − 17) / 2 = 6.5; a natural height equal to or above
  // 30 returns the inherited rectangle unchanged.
  for (const Case& c : {Case{{0, 0, 100, 30}, 17, {0, 6.5, 100, 17}},
                        Case{{0, 0, 100, 30}, 30, {0, 0, 100, 30}},
                        Case{{0, 0, 100, 30}, 40, {0, 0, 100, 30}}}) {
    EXPECT_EQ(kestrova::QXTextFieldCell::drawingRect(c.inherited, c.natural), c.expected) << c.natural;
  }
  kestrova::QXTextFieldCell field;
  const QColor before = field.palette().color(QPalette::PlaceholderText);
  // nullopt leaves the existing placeholder colour in place.
  field.setPlaceholderTextColor(std::nullopt);
  EXPECT_EQ(field.palette().color(QPalette::PlaceholderText), before);
  field.setPlaceholderTextColor(QColor(Qt::magenta));
  EXPECT_EQ(field.palette().color(QPalette::PlaceholderText), QColor(Qt::magenta));
}

TEST_F(ControlsTest, ContainerCornersFollowTheirFlags) {
  struct Case {
    bool top, bottom;
    int corners;
  };
  // Top corners win when both flags are set; with neither, all corners are rounded.
  for (const Case& c : {Case{true, true, Layer::kTopCorners}, Case{true, false, Layer::kTopCorners},
                        Case{false, true, Layer::kBottomCorners},
                        Case{false, false, Layer::kAllCorners}}) {
    kestrova::CustomView view;
    view.setCornerRadius(8);
    view.setTopCorners(c.top);
    view.setBottomCorners(c.bottom);
    EXPECT_EQ(view.layer().maskedCorners, c.corners) << c.top << c.bottom;
    EXPECT_DOUBLE_EQ(view.layer().cornerRadius, 8);
  }
  kestrova::CustomStackView stack;
  stack.setCornerRadius(6);
  // The stack's left-corner flag still gives all corners.
  stack.setLeftCorners(true);
  EXPECT_EQ(stack.layer().maskedCorners, Layer::kAllCorners);
  EXPECT_DOUBLE_EQ(stack.layer().cornerRadius, 6);
}

TEST_F(ControlsTest, CustomViewAppliesItsShadowOnlyWhenAsked) {
  kestrova::CustomView view;
  // A radius set before opting in adds neither a layer shadow nor a graphics effect.
  view.setShadowRadius(5);
  EXPECT_FALSE(view.layer().hasShadow);
  EXPECT_EQ(view.graphicsEffect(), nullptr);
  view.setShouldAddShadow(true);
  // The radius set after opting in is the one applied.
  view.setShadowRadius(7);
  EXPECT_TRUE(view.layer().hasShadow);
  EXPECT_DOUBLE_EQ(view.layer().shadowRadius, 7);
}

TEST_F(ControlsTest, BoxView2IsRoundedAndFilledFromTheAssetWhateverItsBackground) {
  kestrova::CustomBoxView2 box;
  // The radius 12 and the BottomColor asset fill hold despite the yellow background.
  box.setBackgroundColor(QColor(Qt::yellow));
  EXPECT_EQ(box.layer().maskedCorners, Layer::kAllCorners);
  EXPECT_DOUBLE_EQ(box.layer().cornerRadius, 12);
  EXPECT_EQ(box.layer().fill, platform::widgets::Assets::color("BottomColor"));
  box.setTopCorners(false);
  EXPECT_EQ(box.layer().maskedCorners, Layer::kBottomCorners);
}

TEST_F(ControlsTest, GradientViewKeepsOneGradientAcrossLayouts) {
  kestrova::CustomGradientView view;
  view.setCornerRadius(5);
  view.resize(100, 50);
  view.layoutLayers();
  // Repeated layout passes keep one gradient, framed to the whole view.
  view.layoutLayers();
  ASSERT_EQ(view.gradientLayers().size(), 1u);
  EXPECT_EQ(view.gradientLayers()[0].frame, QRectF(0, 0, 100, 50));
  // A solid colour drops every gradient and fills the layer with bgColor.
  view.setIsSolidColor(true);
  view.setBgColor(Qt::red);
  view.layoutLayers();
  EXPECT_TRUE(view.gradientLayers().empty());
  EXPECT_EQ(view.layer().fill, QColor(Qt::red));
}

TEST_F(ControlsTest, CurveDrawsOnlyWhenAskedThenFlowsAfterItsDuration) {
  kestrova::BezierPathCurveView view;
  view.resize(200, 100);
  // grab() renders the view; without points it creates no shape layer.
  view.grab();
  EXPECT_FALSE(view.shapeLayer().has_value());

  view.startPoint = {10, 80};
  view.endPoint = {190, 80};
  view.isFromDashboard = true;
  view.grab();
  // The dashboard flag is consumed by the draw and reset to false.
  EXPECT_FALSE(view.isFromDashboard);
  ASSERT_TRUE(view.shapeLayer().has_value());
  // Worked point: with both control points 20 above the start, the cubic's midpoint y is 0.125·80
  // + 0.75·60 + 0.125·80 = 65, which is 80 − 15.
  EXPECT_EQ(view.shapeLayer()->animationKeys, (std::set<std::string>{"lineDrawing"}));
  // Both control points sit at the middle, `altitude` above the start.
  EXPECT_NEAR(view.shapeLayer()->path.pointAtPercent(0.5).y(), 80 - 0.75 * 20, 0.5);

  // After 1 s on the manual clock the line is only partly drawn; after 2 s it is complete and a
  // dash animation has been added.
  env.loop().advance(1.0);
  EXPECT_GT(view.shapeLayer()->strokeEnd, 0.0);
  EXPECT_LT(view.shapeLayer()->strokeEnd, 1.0);
  env.loop().advance(1.0);
  EXPECT_DOUBLE_EQ(view.shapeLayer()->strokeEnd, 1.0);
  EXPECT_TRUE(view.shapeLayer()->animationKeys.count("dash"));
  // Half a second of the dash animation leaves its phase below 8.
  env.loop().advance(0.5);
  EXPECT_LT(view.shapeLayer()->dashPhase, 8.0);
}

}  // namespace
