/*
 * Builds a QDialog panel with an icon, a bold message, an informative line shown only when it has
 * text, an accessory slot and a button row, and ends it through a button response. Each button's
 * click calls answer with its own response, and answer reaches finish at most once because
 * finished_ blocks later calls. Both beginSheetModal and runModal first add a localized OK button
 * when none exists. The sheet form stores a completion that finish moves out and calls after done,
 * and it marks the panel to delete itself on close.
 */
#include "platform/widgets/SheetAlert.hpp"

#include <QApplication>
#include <QHBoxLayout>
#include <QStyle>

#include "platform/foundation/Localizer.hpp"

namespace platform::widgets {

SheetAlert::SheetAlert(QWidget* parent) : QDialog(parent) {
  setObjectName("sheetAlert");
  auto* outer = new QHBoxLayout(this);
  icon_ = new QLabel(this);
  icon_->setObjectName("sheetIcon");
  icon_->setAlignment(Qt::AlignTop);
  outer->addWidget(icon_);
  auto* column = new QVBoxLayout;
  outer->addLayout(column, 1);
  message_ = new QLabel(this);
  message_->setObjectName("sheetMessageText");
  message_->setWordWrap(true);
  QFont bold = message_->font();
  bold.setBold(true);
  message_->setFont(bold);
  informative_ = new QLabel(this);
  informative_->setObjectName("sheetInformativeText");
  informative_->setWordWrap(true);
  informative_->hide();
  column->addWidget(message_);
  column->addWidget(informative_);
  accessoryBox_ = new QVBoxLayout;
  column->addLayout(accessoryBox_);
  buttonRow_ = new QHBoxLayout;
  // The stretch goes in first, so buttons added later sit at the right end of the row.
  buttonRow_->addStretch(1);
  column->addLayout(buttonRow_);
  setMinimumWidth(360);
  // Sets the warning icon during construction, so a panel that never calls setStyle still shows
  // one.
  setStyle(Style::Warning);
}

void SheetAlert::setMessageText(const QString& text) { message_->setText(text); }

void SheetAlert::setInformativeText(const QString& text) {
  informative_->setText(text);
  informative_->setVisible(!text.isEmpty());
}

void SheetAlert::setStyle(Style style) {
  style_ = style;
  QStyle::StandardPixmap which = QStyle::SP_MessageBoxWarning;
  if (style == Style::Informational) which = QStyle::SP_MessageBoxInformation;
  if (style == Style::Critical) which = QStyle::SP_MessageBoxCritical;
  // Any style other than Informational or Critical keeps the warning pixmap, drawn at 48×48 from
  // the application style.
  icon_->setPixmap(QApplication::style()->standardIcon(which).pixmap(48, 48));
}

QPushButton* SheetAlert::addButton(const QString& title) {
  if (buttons_.size() >= kMaxButtons) return nullptr;
  // Responses follow the order of adding. With two buttons present, the next answers 1000 + 2 =
  // 1002, and the kMaxButtons check above stops it there.
  const int response = kFirstButtonResponse + static_cast<int>(buttons_.size());
  auto* button = new QPushButton(title, this);
  button->setObjectName(QString("sheetButton%1").arg(response));
  // The first button is the default one, as on the panel this stands in for.
  button->setDefault(buttons_.empty());
  connect(button, &QPushButton::clicked, this, [this, response] { answer(response); });
  buttonRow_->addWidget(button);
  buttons_.push_back(button);
  return button;
}

void SheetAlert::setAccessoryView(QWidget* view) {
  if (view) accessoryBox_->addWidget(view);
}

void SheetAlert::ensureDefaultButton() {
  if (!buttons_.empty()) return;
  std::string ok = platform::localized("ok");
  // When the lookup returns its key unchanged, it is treated as untranslated and the English title
  // is used.
  addButton(ok == "ok" ? QStringLiteral("OK") : QString::fromStdString(ok));
}

void SheetAlert::beginSheetModal(QWidget* window, std::function<void(int)> completion) {
  ensureDefaultButton();
  completion_ = std::move(completion);
  // Reparents with Qt::Sheet only when the window differs from the current parent, so a panel
  // already attached there keeps its flags.
  if (window && parentWidget() != window) setParent(window, windowFlags() | Qt::Sheet);
  setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
  setAttribute(Qt::WA_DeleteOnClose);
  open();
}

int SheetAlert::runModal() {
  ensureDefaultButton();
  setWindowModality(Qt::ApplicationModal);
  exec();
  return response_;
}

void SheetAlert::answer(int response) {
  if (finished_) return;
  finish(response);
}

void SheetAlert::finish(int response) {
  finished_ = true;
  response_ = response;
  // The completion is moved out and the member cleared before done runs, so a completion that
  // opens another panel finds no stale callback. It then runs after done with the same response.
  auto completion = std::move(completion_);
  completion_ = nullptr;
  done(response);
  if (completion) completion(response);
}

SheetAlert* SheetAlert::attachedSheet(QWidget* window) {
  if (!window) return nullptr;
  for (auto* sheet : window->findChildren<SheetAlert*>(QString(), Qt::FindDirectChildrenOnly)) {
    // Only a visible, unfinished direct child counts, so a panel that has answered but is not yet
    // deleted is passed over.
    if (sheet->isVisible() && !sheet->finished_) return sheet;
  }
  return nullptr;
}

}  // namespace platform::widgets
