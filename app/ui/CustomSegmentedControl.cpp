/*
 * A segmented control made of one label per comma-separated title, with a pill-shaped indicator
 * beneath the labels. The title text drives buildSegments, which recreates the labels in equal
 * widths. The selected index drives restyleTitles for the text colours and placeIndicator for the
 * pill's position. Clicks reach the control through an event filter on each label; they move the
 * selection, call onSegmentSelected and post a settings notification. Each label keeps its index
 * in a "tag" property, and a flag turns the label off for a second after a click.
 */
#include "app/ui/CustomSegmentedControl.hpp"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include "platform/foundation/Localizer.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/widgets/Assets.hpp"

namespace kestrova {
namespace {

using platform::widgets::Assets;

// Property on each label; while it is false, clicks on that label are ignored.
constexpr const char* kRecogniserEnabled = "recogniserEnabled";

// The sliding indicator: a rounded fill.
class IndicatorView : public QWidget {
 public:
  using QWidget::QWidget;
  QColor fill;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    // A radius of half the height makes the ends fully round.
    const double r = height() / 2.0;
    painter.drawRoundedRect(QRectF(rect()), r, r);
  }
};

QFont segmentFont() {
  QFont font;
  font.setPixelSize(14);
  font.setWeight(QFont::Light);
  return font;
}

void colourLabel(QLabel* label, const QColor& color) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  label->setFont(segmentFont());
}

}  // namespace

CustomSegmentedControl::CustomSegmentedControl(QWidget* parent) : CustomView(parent) {
  setObjectName("segmentedControl");
  // Two localized titles joined by a comma, so parseTitles yields two segments.
  segmentsTitles_ = platform::localized("segmented_title_1") + ", " +
                    platform::localized("segmented_title_2");
  normalTextColor_ = Assets::color("HeadingText", QApplication::palette().color(QPalette::WindowText));
  indicatorColor_ = QColor(0, 122, 255);  // system blue
  auto* indicator = new IndicatorView(this);
  indicator->setObjectName("selectionIndicator");
  selectionIndicator_ = indicator;
  setUp();
}

CustomSegmentedControl::~CustomSegmentedControl() {
  *alive_ = false;
  if (indicatorMove_) indicatorMove_->cancel();
}

// Splits on commas and trims spaces and tabs, dropping empty pieces. "A, ,B," gives A and B, and
// an empty string gives no titles.
std::vector<std::string> CustomSegmentedControl::parseTitles(const std::string& titles) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (start <= titles.size()) {
    std::size_t comma = titles.find(',', start);
    std::string piece = titles.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    const auto first = piece.find_first_not_of(" \t");
    if (first != std::string::npos) {
      const auto last = piece.find_last_not_of(" \t");
      pieces.push_back(piece.substr(first, last - first + 1));
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return pieces;
}

void CustomSegmentedControl::setUp() {
  buildSegments();
  setUpIndicator();
  restyleTitles();
  // The radius is the indicator's half height plus 2.
  setCornerRadius(selectionIndicatorHeight / 2.0 + 2);
  setBackgroundColor(Assets::color("SettingsSegmentedBGColor"));
  placeIndicator(false);
}

void CustomSegmentedControl::buildSegments() {
  // Old labels are deleted before new ones are made. A pending re-enable for one of them sees a
  // null guard and does nothing.
  for (QLabel* label : segments_) delete label;
  segments_.clear();
  const auto pieces = parseTitles(segmentsTitles_);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    auto* label = new QLabel(QString::fromStdString(pieces[i]), this);
    label->setObjectName(QString("segment%1").arg(i));
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setAutoFillBackground(false);
    // Each label's tag is its index, read back when it is clicked through the control's event
    // filter.
    label->setProperty("tag", static_cast<int>(i));
    label->setProperty(kRecogniserEnabled, true);
    colourLabel(label, normalTextColor_);
    label->installEventFilter(this);
    label->show();
    segments_.push_back(label);
  }
  layoutSegments();
}

void CustomSegmentedControl::setUpIndicator() {
  static_cast<IndicatorView*>(selectionIndicator_)->fill = indicatorColor_;
  // Placed just under the first label so every label paints above the pill.
  if (!segments_.empty()) selectionIndicator_->stackUnder(segments_.front());
  else selectionIndicator_->lower();
  selectionIndicator_->show();
  placeIndicator(false);
}

void CustomSegmentedControl::restyleTitles() {
  // Each colour comes from the named asset, with the member colour as the second, fallback
  // argument.
  const QColor unselected = Assets::color("SettingsSegmentedUnSelectedTextColor", normalTextColor_);
  const QColor selected = Assets::color("SettingsSegmentedSelectedTextColor", selectedTextColor_);
  for (std::size_t i = 0; i < segments_.size(); ++i) {
    colourLabel(segments_[i], static_cast<std::int64_t>(i) == selectedSegmentIndex_ ? selected : unselected);
  }
}

double CustomSegmentedControl::segmentWidth() const {
  // Never divides by zero: with no segments the count is 1, and a zero width counts as 1. A width
  // of 300 with two segments gives 150 each.
  const double count = std::max<std::size_t>(segments_.size(), 1);
  return std::max(width(), 1) / count;
}

void CustomSegmentedControl::layoutSegments() {
  const double w = segmentWidth();
  const double h = height();
  // 10 below the middle in a top-left origin, the text at the label's top,
  // so the one line of text sits on the indicator.
  for (std::size_t i = 0; i < segments_.size(); ++i) {
    segments_[i]->setGeometry(QRectF(w * i, (h - segmentHeight) / 2.0 + 10, w, segmentHeight).toRect());
  }
}

void CustomSegmentedControl::placeIndicator(bool animated) {
  // An index outside the segments, such as -1, leaves the indicator where it is.
  if (selectedSegmentIndex_ < 0 || selectedSegmentIndex_ >= static_cast<std::int64_t>(segments_.size())) return;
  const double w = segmentWidth();
  const QRect target = QRectF(w * selectedSegmentIndex_, (height() - selectionIndicatorHeight) / 2.0, w,
                              selectionIndicatorHeight).toRect();
  // A running move is cancelled first, so two animations never set the geometry at once.
  if (indicatorMove_) indicatorMove_->cancel();
  indicatorMove_.reset();
  if (!animated) {
    selectionIndicator_->setGeometry(target);
    return;
  }
  const QRect from = selectionIndicator_->geometry();
  QPointer<QWidget> indicator = selectionIndicator_;
  indicatorMove_ = platform::widgets::Animation::start(0.3, [indicator, from, target](double p) {
    if (!indicator) return;
    // A linear blend rounded to whole pixels: moving from x 0 to 150, p 0.5 gives 75.
    auto mix = [p](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * p)); };
    indicator->setGeometry(mix(from.x(), target.x()), mix(from.y(), target.y()),
                           mix(from.width(), target.width()), mix(from.height(), target.height()));
  });
}

void CustomSegmentedControl::setSegmentsTitles(const std::string& titles) {
  // Identical text does nothing. Otherwise the labels are recreated and the indicator is restacked
  // and placed without animation.
  if (titles == segmentsTitles_) return;
  segmentsTitles_ = titles;
  buildSegments();
  setUpIndicator();
  restyleTitles();
  updateGeometry();
}

void CustomSegmentedControl::setSelectedSegmentIndex(std::int64_t index) {
  // An index that is stored but out of range colours every title as unselected and leaves the
  // indicator still.
  if (index == selectedSegmentIndex_) return;
  selectedSegmentIndex_ = index;
  restyleTitles();
  placeIndicator(true);
}

void CustomSegmentedControl::setNormalTextColor(const QColor& color) {
  if (color == normalTextColor_) return;
  normalTextColor_ = color;
  restyleTitles();
}

void CustomSegmentedControl::setSelectedTextColor(const QColor& color) {
  if (color == selectedTextColor_) return;
  selectedTextColor_ = color;
  restyleTitles();
}

void CustomSegmentedControl::setIndicatorColor(const QColor& color) {
  if (color == indicatorColor_) return;
  indicatorColor_ = color;
  static_cast<IndicatorView*>(selectionIndicator_)->fill = color;
  selectionIndicator_->update();
}

void CustomSegmentedControl::resizeEvent(QResizeEvent* event) {
  CustomView::resizeEvent(event);
  // Labels and indicator snap to the new size without animation.
  layoutSegments();
  placeIndicator(false);
}

bool CustomSegmentedControl::eventFilter(QObject* watched, QEvent* event) {
  auto* label = qobject_cast<QLabel*>(watched);
  // Only a left release inside the label is consumed; presses and other events go on to the base
  // filter.
  if (label && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
      label->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
    segmentClicked(label);
    return true;
  }
  return CustomView::eventFilter(watched, event);
}

void CustomSegmentedControl::segmentClicked(QLabel* label) {
  // Ignores labels not in the current set, labels still in their one-second pause, and clicks on
  // the segment already selected.
  if (!label || std::find(segments_.begin(), segments_.end(), label) == segments_.end()) return;
  if (!label->property(kRecogniserEnabled).toBool()) return;
  const std::int64_t tag = label->property("tag").toInt();
  if (tag == selectedSegmentIndex_) return;

  // The label ignores further clicks for a second.
  label->setProperty(kRecogniserEnabled, false);
  QPointer<QLabel> guarded(label);
  // QPointer makes the re-enable do nothing if the label was deleted meanwhile, for example by a
  // change of titles.
  platform::RunLoop::main().postAfter(1.0, [guarded] {
    if (guarded) guarded->setProperty(kRecogniserEnabled, true);
  });

  setSelectedSegmentIndex(tag);
  if (onSegmentSelected) onSegmentSelected(tag);
  // Segment 0 reports section "vpn" and every other segment reports "app".
  platform::NotificationCenter::defaultCenter().post(
      kSettingsSegmentedControlSwitch, {},
      platform::Json{{"section", tag != 0 ? "app" : "vpn"}});
}

}  // namespace kestrova
