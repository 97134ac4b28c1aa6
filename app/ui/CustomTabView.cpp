/*
 * Restyles a tab when its selection changes. The tagged title gets a 12-pixel bold font, in the
 * theme colour when selected or grey otherwise, and the tagged marker shows only while the tab is
 * selected.
 */
#include "app/ui/CustomTabView.hpp"

#include <QLabel>

#include "app/ui/CustomStackView.hpp"
#include "platform/widgets/Assets.hpp"
#include "platform/widgets/ViewTags.hpp"

namespace kestrova {

CustomTabView::CustomTabView(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent), stack_(makeStackLayout(orientation, this)) {}

void CustomTabView::setIsSelected(bool on) {
  isSelected_ = on;
  // If either tagged view is absent, or the title view is not a label, its step is skipped on its
  // own and the flag is still stored.
  if (auto* title = qobject_cast<QLabel*>(platform::widgets::viewWithTag(this, kTitleTag))) {
    QFont font = title->font();
    font.setPixelSize(12);
    font.setBold(true);
    title->setFont(font);
    const QColor color = on ? platform::widgets::Assets::color("ThemeColor", QColor(0, 122, 255))
                            : QColor(111, 118, 124);
    QPalette palette = title->palette();
    palette.setColor(QPalette::WindowText, color);
    title->setPalette(palette);
  }
  if (auto* marker = platform::widgets::viewWithTag(this, kMarkerTag)) marker->setVisible(on);
}

}  // namespace kestrova
