#pragma once

#include <functional>
#include <vector>

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace platform::widgets {

// A modal panel with a message, an informative text, an optional accessory
// widget and up to three buttons. The first button added answers 1000, the
// second 1001, the third 1002; with none added, one default button answers
// 1000. Shown window-modally on a window (a sheet) or application-modally.
// Named parts for tests: "sheetMessageText", "sheetInformativeText",
// "sheetButton1000" … "sheetButton1002".
class SheetAlert : public QDialog {
 public:
  enum class Style { Warning = 0, Informational = 1, Critical = 2 };
  static constexpr int kFirstButtonResponse = 1000;
  static constexpr int kMaxButtons = 3;

  explicit SheetAlert(QWidget* parent = nullptr);

  void setMessageText(const QString& text);
  QString messageText() const { return message_->text(); }
  void setInformativeText(const QString& text);
  QString informativeText() const { return informative_->text(); }
  void setStyle(Style style);
  Style style() const { return style_; }
  // Adds the next button; nullptr once three are there.
  QPushButton* addButton(const QString& title);
  const std::vector<QPushButton*>& buttons() const { return buttons_; }
  void setAccessoryView(QWidget* view);

  // Shows the panel as a sheet of `window`; the completion runs once, on the
  // GUI thread, with the response. The panel deletes itself afterwards.
  void beginSheetModal(QWidget* window, std::function<void(int)> completion = {});
  // Shows the panel application-modally and returns the response.
  int runModal();
  // Ends the panel as if its button with this response had been pressed.
  void answer(int response);

  // The sheet currently shown on the window, if any.
  static SheetAlert* attachedSheet(QWidget* window);

 protected:
  void reject() override {}  // Escape and closing answer nothing; a button must.

 private:
  void ensureDefaultButton();
  void finish(int response);

  QLabel* icon_;
  QLabel* message_;
  QLabel* informative_;
  QVBoxLayout* accessoryBox_;
  QHBoxLayout* buttonRow_;
  std::vector<QPushButton*> buttons_;
  Style style_ = Style::Warning;
  std::function<void(int)> completion_;
  bool finished_ = false;
  int response_ = 0;
};

}  // namespace platform::widgets
