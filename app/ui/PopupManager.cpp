/*
 * Presents one confirmation card at a time over the first window. The show method builds a dimmed
 * layer with a centred card sized to its measured title and message, wires one or two buttons to
 * handleCancel or handleConfirm, and posts a fade-in. A shared Presented record holds the views
 * and the running fade, and current_ points at the popup that is up. Dismissal clears current_ at
 * once, then fades the layer out and deletes it. The static builders supply localized texts and
 * the standard colours.
 */
#include "app/ui/PopupManager.hpp"

#include <cmath>

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>

#include "app/core/PreservedPreferences.hpp"
#include "app/ui/CustomButtonView.hpp"
#include "app/ui/CustomView.hpp"
#include "platform/foundation/Localizer.hpp"
#include "platform/foundation/Log.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/widgets/Assets.hpp"
#include "platform/widgets/Windows.hpp"

namespace kestrova {
namespace {

using platform::widgets::Assets;

// The dimmed layer: black at half alpha, the card centred on it; clicks on
// it go nowhere else.
class PopupBackgroundView : public QWidget {
 public:
  explicit PopupBackgroundView(QWidget* parent) : QWidget(parent) {
    setObjectName("popupBackground");
  }
  QWidget* card = nullptr;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.5));
  }
  // Every change of the layer's size recentres the card.
  void resizeEvent(QResizeEvent*) override { centreCard(); }
  // A press is swallowed, and only the release counts as a click on the layer. It goes to
  // handleOutsideClick, which does nothing, so the popup stays up.
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    event->accept();
    PopupManager::shared().handleOutsideClick();
  }

 public:
  // Uses integer halves: a 300×158 card on a 760×525 layer lands at (230, 183).
  void centreCard() {
    if (card) card->move((width() - card->width()) / 2, (height() - card->height()) / 2);
  }
};

// A default QFont with only its pixel size set.
QFont systemFont(int size) {
  QFont font;
  font.setPixelSize(size);
  return font;
}

// A plain-text label, so any markup in a title shows literally. It is word-wrapped and top-left
// aligned, so long text wraps inside the label's geometry.
QLabel* makeTextLabel(const std::string& text, int size, const QColor& color, QWidget* parent) {
  auto* label = new QLabel(QString::fromStdString(text), parent);
  label->setFont(systemFont(size));
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setTextFormat(Qt::PlainText);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  return label;
}

// Formats the rect as "(x.0, y.0, w.0, h.0)", e.g. "(0.0, 0.0, 760.0, 525.0)", for the log line.
std::string rectText(const QRect& r) {
  auto num = [](int v) { return std::to_string(v) + ".0"; };
  return "(" + num(r.x()) + ", " + num(r.y()) + ", " + num(r.width()) + ", " + num(r.height()) + ")";
}

}  // namespace

// The QPointer fields become null once Qt deletes the widgets, so the deferred fade callbacks can
// test them instead of touching freed views.
struct PopupManager::Presented {
  QPointer<QWidget> background;
  QPointer<CustomView> card;
  std::shared_ptr<platform::widgets::Animation> fade;
};

// The entries are aggregate-initialised in field order: title, message, cancelTitle, confirmTitle,
// card, confirmBackground, cancelBackground, border. Reordering either list would swap colours.
PopupManager::Colors PopupManager::Colors::standard() {
  return Colors{
      Assets::color("PopupTitleColor", Qt::white),
      Assets::color("PopupContentColor", Qt::white),
      Assets::color("PopupCancelTextColor", Qt::blue),
      Assets::color("PopupOKTextColorNew", Qt::blue),
      Assets::color("PopupBGColorNew", QColor::fromRgbF(1.0 / 3, 1.0 / 3, 1.0 / 3)),  // system dark grey
      Assets::color("PopupOKButtonBGColor", Qt::transparent),
      Assets::color("PopupCancelButtonBGColor", Qt::transparent),
      Assets::color("PopupButtonBorderColor", Qt::transparent),
  };
}

PopupManager& PopupManager::shared() {
  // The instance is never deleted, so it is never destroyed during static teardown.
  static PopupManager* instance = new PopupManager();  // lives as long as the process
  return *instance;
}

QWidget* PopupManager::backgroundView() const { return current_ ? current_->background.data() : nullptr; }

CustomView* PopupManager::popupView() const { return current_ ? current_->card.data() : nullptr; }

// Lays the text out in an off-screen document with no margin, at the given width.
// LineDistanceHeight adds lineSpacing pixels between lines, so wrapped text grows by 2 pixels per
// extra line here.
double PopupManager::textHeight(const std::string& text, const QFont& font, double width,
                                double lineSpacing) {
  QTextDocument document;
  document.setDocumentMargin(0);
  document.setDefaultFont(font);
  document.setTextWidth(width);
  document.setPlainText(QString::fromStdString(text));
  QTextCursor cursor(&document);
  cursor.select(QTextCursor::Document);
  QTextBlockFormat format;
  format.setLineHeight(lineSpacing, QTextBlockFormat::LineDistanceHeight);
  cursor.mergeBlockFormat(format);
  return document.size().height();
}

void PopupManager::show(const std::string& title, const std::string& message,
                        const std::optional<std::string>& cancelTitle,
                        const std::string& confirmTitle, const Colors& colors, Action cancelAction,
                        Action confirmAction) {
  QWidget* window = platform::widgets::firstWindow();
  if (!window) return;
  QWidget* content = platform::widgets::contentView(window);

  // One card at a time: an earlier one would otherwise stay in the window
  // with nothing left to take it down.
  if (current_) dismiss();

  // The record is shared with the posted fade-in and any later dismissal, so it outlives both this
  // call and the current_ slot.
  auto presented = std::make_shared<Presented>();
  auto* background = new PopupBackgroundView(content);
  // The layer's origin is the content's bottom-left corner (y grows upwards
  // there), so a layer taller than the content overflows at the top and the
  // card sits that half-overflow above the content's middle.
  background->setGeometry(0, content->height() - kBackgroundHeight, kBackgroundWidth,
                          kBackgroundHeight);
  // The layer starts fully transparent, and the posted animation raises it to 1 over kFadeDuration
  // (0.3).
  platform::widgets::setAlpha(background, 0.0);
  platform::Log::line("[POPUP BG FRAME]: " + rectText(content->rect()));
  presented->background = background;

  // Both heights use kTextWidth (260), which is the card width less a 20-pixel margin on each
  // side.
  const double titleHeight = textHeight(title, systemFont(20), kTextWidth, 2);
  const double messageHeight = textHeight(message, systemFont(14), kTextWidth, 2);
  // A 24-pixel title and a 34-pixel message give ceil(24+34+100) = 158. That leaves 20 above the
  // title, 10 before the message, and the rest for the buttons and the bottom margin.
  const int cardHeight = static_cast<int>(std::ceil(titleHeight + messageHeight + 100));

  auto* card = new CustomView(background);
  card->setObjectName("popupCard");
  card->resize(kCardWidth, cardHeight);
  card->setCornerRadius(10);
  card->setBackgroundColor(colors.card);
  card->setBorderColor(colors.border);
  card->setBorderWidth(1);
  background->card = card;
  // Places the card now that it exists; any later resize of the layer recentres it through
  // resizeEvent.
  background->centreCard();
  presented->card = card;

  const int textWidth = kCardWidth - 40;
  auto* titleLabel = makeTextLabel(title, 20, colors.title, card);
  titleLabel->setObjectName("popupTitle");
  titleLabel->setGeometry(20, 20, textWidth, static_cast<int>(std::ceil(titleHeight)));
  auto* messageLabel = makeTextLabel(message, 14, colors.message, card);
  messageLabel->setObjectName("popupMessage");
  // QRect::bottom() is top+height-1, so adding 1 gives the title's real bottom edge, then a
  // 10-pixel gap. A 24-pixel title gives messageTop 54.
  const int messageTop = titleLabel->geometry().bottom() + 1 + 10;
  // Clamped at 0 for short cards. In the 158-pixel example the message gets 158-65-54 = 39.
  messageLabel->setGeometry(20, messageTop, textWidth, std::max(0, cardHeight - 65 - messageTop));

  auto makeButton = [&](const std::string& text, const QColor& titleColor, const QColor& fill,
                        std::function<void()> handler, const char* name) {
    auto* button = new CustomButtonView(QString::fromStdString(text), std::move(handler), card);
    button->setObjectName(name);
    button->resize(kButtonWidth, kButtonHeight);
    button->setCornerRadius(8);
    button->setBorderWidth(1);
    button->setBorderColor(colors.border);
    button->setTitleColor(titleColor);
    button->setBackgroundColor(fill);
    return button;
  };
  // The buttons sit 20 pixels above the card's bottom: at y 108 in the 158-pixel example.
  const int buttonY = cardHeight - 20 - kButtonHeight;
  // A missing or empty cancel title gives one centred confirm button at x (300-126)/2 = 87.
  // Otherwise cancel sits at x 20 and confirm at 300-20-126 = 154.
  if (!cancelTitle || cancelTitle->empty()) {
    auto* confirm = makeButton(confirmTitle, colors.confirmTitle, colors.confirmBackground,
                               [this] { handleConfirm(); }, "popupConfirmButton");
    confirm->move((kCardWidth - kButtonWidth) / 2, buttonY);
  } else {
    auto* cancel = makeButton(*cancelTitle, colors.cancelTitle, colors.cancelBackground,
                              [this] { handleCancel(); }, "popupCancelButton");
    cancel->move(20, buttonY);
    auto* confirm = makeButton(confirmTitle, colors.confirmTitle, colors.confirmBackground,
                               [this] { handleConfirm(); }, "popupConfirmButton");
    confirm->move(kCardWidth - 20 - kButtonWidth, buttonY);
  }

  // The actions are stored on the manager, not per popup, so a new show replaces the actions even
  // while an earlier card is still fading out.
  cancelAction_ = std::move(cancelAction);
  confirmAction_ = std::move(confirmAction);
  background->show();
  background->raise();
  current_ = presented;

  // Posted, so the fade starts after the layer has been shown. It is skipped when the layer is
  // already deleted or a dismissal has already started a fade.
  platform::RunLoop::main().post([presented] {
    if (!presented->background || presented->fade) return;  // already going
    presented->fade =
        platform::widgets::animateAlpha(presented->background, 1.0, kFadeDuration);
  });
}

void PopupManager::dismiss() {
  // Take down exactly the popup that is up now, even if another is shown
  // before the fade ends.
  auto presented = std::move(current_);
  current_.reset();
  // A second dismiss finds current_ empty and returns, so repeated clicks during the fade-out
  // start no second fade.
  if (!presented) return;
  // Posted, so the teardown runs after the button handler that called it has returned. A fade-in
  // still running is cancelled before the fade-out starts.
  platform::RunLoop::main().post([presented] {
    if (presented->fade) presented->fade->cancel();
    // Fades to 0 over 0.3 s. Only when it completes is the layer, and the card inside it, deleted.
    presented->fade = platform::widgets::animateAlpha(
        presented->background, 0.0, kFadeDuration, [presented] {
          // Deleting the layer removes it and the card from the window.
          delete presented->background.data();
          presented->fade.reset();
        });
  });
}

// The cancel action runs while this popup is still current, and only then is the popup taken down.
void PopupManager::handleCancel() {
  if (cancelAction_) cancelAction_();
  dismiss();
}

// The confirm action runs first, then the popup is taken down, just as for cancel.
void PopupManager::handleConfirm() {
  if (confirmAction_) confirmAction_();
  dismiss();
}

// Passing nullopt as the cancel title gives a single OK button. The protocol name is the format
// argument for the message.
void PopupManager::showDedicatedProtocolNotSupported(const std::string& protocolName) {
  shared().show(platform::localized("alert.dedicated.protocol.not.supported.title"),
                platform::Localizer::format(
                    platform::localized("alert.dedicated.protocol.not.supported.message.warning %@"),
                    {protocolName}),
                std::nullopt, platform::localized("ok"), Colors::standard());
}

void PopupManager::showClearPreferencesConnected() {
  // One "Ok" button: a second one titled with the popup's own title would
  // only close it too.
  shared().show(platform::localized("clear.preference.alert.connected.title"),
                platform::localized("clear.preference.alert.connected.message"), std::nullopt,
                "Ok", Colors::standard());
}

// Button one confirms and resets the preferences to defaults, and button two only closes. With
// null preferences, confirming also just closes.
void PopupManager::showClearPreferences(std::shared_ptr<PreservedPreferences> preferences) {
  shared().show(platform::localized("clear.preference.alert.title"),
                platform::localized("clear.preference.alert.message"),
                platform::localized("clear.preference.alert.button.two"),
                platform::localized("clear.preference.alert.button.one"), Colors::standard(), {},
                [preferences] {
                  if (preferences) preferences->resetToDefaults();
                });
}

// show() takes the cancel action before the confirm action, so the parameters are passed in
// swapped order. Button two cancels and button one confirms.
void PopupManager::showDisableAutomaticProtocol(Action confirm, Action cancel) {
  shared().show(platform::localized("automatic.disable.alert.heading"),
                platform::localized("automatic.disable.alert.message"),
                platform::localized("automatic.disable.alert.button.two"),
                platform::localized("automatic.disable.alert.button.one"), Colors::standard(),
                std::move(cancel), std::move(confirm));
}

// Uses the same buttons and action order as the automatic-protocol alert, with the generic warning
// title and the fallback message.
void PopupManager::showFallbackWarning(Action confirm, Action cancel) {
  shared().show(platform::localized("warning"), platform::localized("fallback.warning"),
                platform::localized("automatic.disable.alert.button.two"),
                platform::localized("automatic.disable.alert.button.one"), Colors::standard(),
                std::move(cancel), std::move(confirm));
}

}  // namespace kestrova
