/*
 * Draws a tab as a flat button whose font, title colour, icon and fill follow its selected state,
 * and manages a round red count badge. restyle applies the selected or unselected set, and the
 * image setters change the icon only when the image belongs to the current state. setCount builds
 * the badge on the first positive count and removes any red dot frame; a count of zero or below
 * deletes the badge again. resizeEvent keeps it on the trailing edge.
 */
#include "app/ui/TabButton.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QStyleOptionButton>

namespace kestrova {
namespace {
constexpr int kBadgeSize = 22;
constexpr int kBadgeTrailing = 10;
}  // namespace

TabButton::TabButton(QWidget* parent) : QPushButton(parent) { setFlat(true); }

void TabButton::setSelected(bool on) {
  selected_ = on;
  restyle();
}

void TabButton::restyle() {
  QFont f = font();
  f.setPixelSize(12);
  f.setWeight(selected_ ? QFont::Medium : QFont::Normal);
  setFont(f);
  QPalette palette = this->palette();
  palette.setColor(QPalette::ButtonText, selected_ ? selectedTitleColor_ : titleColor_);
  setPalette(palette);
  const auto& image = selected_ ? selectedLeadingImage_ : leadingImage_;
  setIcon(image.value_or(QIcon()));
  update();
}

void TabButton::setLeadingImage(std::optional<QIcon> image) {
  leadingImage_ = std::move(image);
  if (!selected_) setIcon(leadingImage_.value_or(QIcon()));
}

void TabButton::setSelectedLeadingImage(std::optional<QIcon> image) {
  selectedLeadingImage_ = std::move(image);
  if (selected_) setIcon(selectedLeadingImage_.value_or(QIcon()));
}

void TabButton::setCount(std::int64_t count) {
  count_ = count;
  // Zero or a negative count removes the badge.
  if (count < 1) {
    delete boxCount_.data();  // takes the label with it
    boxCount_ = nullptr;
    labelCount_ = nullptr;
    return;
  }
  if (!boxCount_) {
    delete boxRedDot_.data();
    boxRedDot_ = nullptr;
    redDot_ = false;

    auto* box = new QFrame(this);
    box->setObjectName("tabBadge");
    box->setFixedSize(kBadgeSize, kBadgeSize);
    // Half the badge size as the radius turns the 22-pixel square into a circle.
    box->setStyleSheet(QString("QFrame#tabBadge { background: red; border: none; border-radius: %1px; }")
                           .arg(kBadgeSize / 2));
    auto* label = new QLabel(box);
    label->setObjectName("tabBadgeCount");
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet("color: white; background: transparent;");
    QFont f = label->font();
    f.setPixelSize(15);
    label->setFont(f);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label, 0, Qt::AlignCenter);
    box->show();
    boxCount_ = box;
    labelCount_ = label;
    // Placing it at once matters because no resize may follow to position it.
    placeBadge();
  }
  // The text is refreshed on every positive count, whether or not the badge was just built.
  labelCount_->setText(QString::number(count));
}

void TabButton::placeBadge() {
  // For a 200×40 button the badge sits at x 200 − 10 − 22 = 168 and y (40 − 22) / 2 = 9.
  if (boxCount_) boxCount_->move(width() - kBadgeTrailing - kBadgeSize, (height() - kBadgeSize) / 2);
}

void TabButton::resizeEvent(QResizeEvent* event) {
  QPushButton::resizeEvent(event);
  placeBadge();
}

void TabButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), currentFill());
  QStyleOptionButton option;
  initStyleOption(&option);
  // Only the fill and the label, icon and text, are painted; the Flat feature is forced on so no
  // button bevel is drawn.
  option.features |= QStyleOptionButton::Flat;
  style()->drawControl(QStyle::CE_PushButtonLabel, &option, &painter, this);
}

}  // namespace kestrova
