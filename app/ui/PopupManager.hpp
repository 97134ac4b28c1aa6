#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QWidget>

#include "platform/widgets/Animation.hpp"

namespace kestrova {

class CustomView;
class PreservedPreferences;

// A confirmation card inside the first window: a dimmed layer over the
// window's content with a centred card (title, message, one or two buttons),
// faded in and out. One instance serves the whole application.
class PopupManager {
 public:
  using Action = std::function<void()>;

  static constexpr double kFadeDuration = 0.3;
  static constexpr int kBackgroundWidth = 760;
  static constexpr int kBackgroundHeight = 525;
  static constexpr int kCardWidth = 300;
  static constexpr int kTextWidth = 260;
  static constexpr int kButtonWidth = 126;
  static constexpr int kButtonHeight = 30;

  struct Colors {
    QColor title, message, cancelTitle, confirmTitle, card, confirmBackground, cancelBackground,
        border;
    // The asset colours of the application, each with its fall-back.
    static Colors standard();
  };

  static PopupManager& shared();

  // Shows the card over the first window (no window: nothing). A popup that
  // is still up is taken down first.
  void show(const std::string& title, const std::string& message,
            const std::optional<std::string>& cancelTitle, const std::string& confirmTitle,
            const Colors& colors, Action cancelAction = {}, Action confirmAction = {});
  // Fades the popup that is up now out and removes it (asynchronously).
  void dismiss();

  void handleCancel();
  void handleConfirm();
  // A click on the dimmed layer leaves the popup up.
  void handleOutsideClick() {}

  // The height the text takes laid out at `width` with the font and spacing.
  static double textHeight(const std::string& text, const QFont& font, double width,
                           double lineSpacing);

  // The popup that is up now (nothing once its dismissal has begun).
  QWidget* backgroundView() const;
  CustomView* popupView() const;

  // The builders of the settings screens.
  static void showDedicatedProtocolNotSupported(const std::string& protocolName);
  static void showClearPreferencesConnected();
  static void showClearPreferences(std::shared_ptr<PreservedPreferences> preferences);
  static void showDisableAutomaticProtocol(Action confirm, Action cancel);
  static void showFallbackWarning(Action confirm, Action cancel);

 private:
  PopupManager() = default;
  struct Presented;  // the views of one popup and its running fade

  std::shared_ptr<Presented> current_;
  Action cancelAction_;
  Action confirmAction_;
};

}  // namespace kestrova
