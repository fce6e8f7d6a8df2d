// Message boxes as a replaceable service, so that what the program says and
// how the user answers can be scripted in tests. Every message box of the
// programs goes through Instance().
#pragma once

#include <string>

class QWidget;

namespace framework::ui {

// The buttons a message offers.
enum class MessageButtons { kOk, kOkCancel, kYesNo, kYesNoCancel };
// How it looks.
enum class MessageIcon { kInformation, kWarning, kQuestion, kError };
// What the user chose; a closed box counts as Cancel (or No where no Cancel
// is offered, OK where only OK is).
enum class MessageAnswer { kOk, kCancel, kYes, kNo };

class UserMessages {
 public:
  virtual ~UserMessages() = default;

  // Shows text (UTF-8) with the buttons, owned by owner (null: the active
  // window), and waits for the answer. Return presses defaultButton (one of
  // the buttons offered).
  virtual MessageAnswer Show(QWidget* owner, const std::string& text, MessageButtons buttons,
                             MessageIcon icon, MessageAnswer defaultButton) = 0;

  // The service in use: message boxes on the screen unless a test installed
  // its own.
  static UserMessages& Instance();
  // Installs a replacement (not owned), or null to go back to message boxes.
  static void SetInstance(UserMessages* messages);
};

// Shortcuts for the usual forms through Instance(). A question whose safe
// answer is No (or Cancel) makes it the default, so that Return never
// answers Yes to it.
void ShowMessage(const std::string& text, MessageIcon icon = MessageIcon::kWarning,
                 QWidget* owner = nullptr);
MessageAnswer AskYesNo(const std::string& text, QWidget* owner = nullptr,
                       MessageAnswer defaultButton = MessageAnswer::kYes);
MessageAnswer AskYesNoCancel(const std::string& text, QWidget* owner = nullptr,
                             MessageAnswer defaultButton = MessageAnswer::kYes);

}  // namespace framework::ui
