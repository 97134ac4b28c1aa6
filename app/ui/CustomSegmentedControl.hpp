#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QLabel>

#include "app/ui/CustomView.hpp"
#include "platform/widgets/Animation.hpp"

namespace kestrova {

// The notification posted when the user switches the preferences section;
// its user information is {"section": "vpn"} or {"section": "app"}.
inline constexpr const char* kSettingsSegmentedControlSwitch = "SettingsSegmentedControlSwitch";

// A pill-shaped switch between sections: text segments over a rounded
// background, with a rounded indicator that slides under the chosen one.
// Segment labels are named "segment0", "segment1", …; the indicator
// "selectionIndicator".
class CustomSegmentedControl : public CustomView {
 public:
  explicit CustomSegmentedControl(QWidget* parent = nullptr);
  ~CustomSegmentedControl() override;

  std::string segmentsTitles() const { return segmentsTitles_; }
  void setSegmentsTitles(const std::string& titles);
  std::int64_t selectedSegmentIndex() const { return selectedSegmentIndex_; }
  void setSelectedSegmentIndex(std::int64_t index);
  QColor normalTextColor() const { return normalTextColor_; }
  void setNormalTextColor(const QColor& color);
  QColor selectedTextColor() const { return selectedTextColor_; }
  void setSelectedTextColor(const QColor& color);
  QColor indicatorColor() const { return indicatorColor_; }
  void setIndicatorColor(const QColor& color);

  const std::vector<QLabel*>& segments() const { return segments_; }
  QWidget* selectionIndicator() const { return selectionIndicator_; }
  std::function<void(std::int64_t)> onSegmentSelected;
  double segmentHeight = 40;
  double selectionIndicatorHeight = 30;

  // The selection made by a click on a segment label.
  void segmentClicked(QLabel* label);
  // The titles split at commas, empty pieces dropped, each trimmed.
  static std::vector<std::string> parseTitles(const std::string& titles);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void setUp();
  void buildSegments();
  void setUpIndicator();
  void restyleTitles();
  void layoutSegments();
  void placeIndicator(bool animated);
  double segmentWidth() const;

  std::string segmentsTitles_;
  std::int64_t selectedSegmentIndex_ = 0;
  QColor normalTextColor_;
  QColor selectedTextColor_ = Qt::white;
  QColor indicatorColor_;
  std::vector<QLabel*> segments_;
  QWidget* selectionIndicator_;
  std::shared_ptr<platform::widgets::Animation> indicatorMove_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrova
