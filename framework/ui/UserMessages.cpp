/*
 * Shows notices and questions as modal Qt message boxes and lets a replacement take over. The
 * shortcut functions at the end fill in buttons and icon and call Show on the installed service,
 * or on the built-in one when none is installed. Show translates its arguments into Qt's values,
 * runs the box and translates the pressed button back.
 */
#include "framework/ui/UserMessages.h"

#include <QApplication>
#include <QMessageBox>

#include "framework/ui/WaitCursor.h"

namespace framework::ui {
namespace {

class MessageBoxes final : public UserMessages {
 public:
  MessageAnswer Show(QWidget* owner, const std::string& text, MessageButtons buttons,
                     MessageIcon icon, MessageAnswer defaultButton) override {
    QMessageBox::StandardButtons offered;
    // What Escape and the close button press. It holds for the two kinds that offer Cancel; the
    // others replace it below.
    QMessageBox::StandardButton escape = QMessageBox::Cancel;
    switch (buttons) {
      case MessageButtons::kOk:
        offered = QMessageBox::Ok;
        escape = QMessageBox::Ok;
        break;
      case MessageButtons::kOkCancel:
        offered = QMessageBox::Ok | QMessageBox::Cancel;
        break;
      case MessageButtons::kYesNo:
        offered = QMessageBox::Yes | QMessageBox::No;
        escape = QMessageBox::No;
        break;
      case MessageButtons::kYesNoCancel:
        offered = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        break;
    }
    // Indexed by the enumerator's value, so the order must follow MessageIcon, as that of kButtons
    // must follow MessageAnswer.
    static constexpr QMessageBox::Icon kIcons[] = {QMessageBox::Information, QMessageBox::Warning,
                                                   QMessageBox::Question, QMessageBox::Critical};
    if (!owner) owner = QApplication::activeWindow();
    QMessageBox box(kIcons[int(icon)], QApplication::applicationDisplayName(),
                    QString::fromUtf8(text), offered, owner);
    box.setEscapeButton(escape);
    static constexpr QMessageBox::StandardButton kButtons[] = {QMessageBox::Ok, QMessageBox::Cancel,
                                                               QMessageBox::Yes, QMessageBox::No};
    // A default that is not among the offered buttons, such as kYes with kOkCancel, is passed over
    // and Qt chooses one.
    if (offered & kButtons[int(defaultButton)]) box.setDefaultButton(kButtons[int(defaultButton)]);
    const NormalCursor arrow;
    switch (box.exec()) {
      case QMessageBox::Ok:
        return MessageAnswer::kOk;
      case QMessageBox::Yes:
        return MessageAnswer::kYes;
      case QMessageBox::No:
        return MessageAnswer::kNo;
      default:
        // Takes Cancel and any other result, and answers with a button that this kind of box
        // offers.
        return buttons == MessageButtons::kYesNo ? MessageAnswer::kNo
               : buttons == MessageButtons::kOk  ? MessageAnswer::kOk
                                                 : MessageAnswer::kCancel;
    }
  }
};

// User-interface thread only, like every message box.
UserMessages* installed = nullptr;

}  // namespace

UserMessages& UserMessages::Instance() {
  static MessageBoxes onScreen;
  return installed ? *installed : onScreen;
}

void UserMessages::SetInstance(UserMessages* messages) {
  // Only the pointer is kept: uninstall a replacement before destroying it.
  installed = messages;
}

void ShowMessage(const std::string& text, MessageIcon icon, QWidget* owner) {
  UserMessages::Instance().Show(owner, text, MessageButtons::kOk, icon, MessageAnswer::kOk);
}

MessageAnswer AskYesNo(const std::string& text, QWidget* owner, MessageAnswer defaultButton) {
  return UserMessages::Instance().Show(owner, text, MessageButtons::kYesNo, MessageIcon::kQuestion,
                                       defaultButton);
}

MessageAnswer AskYesNoCancel(const std::string& text, QWidget* owner, MessageAnswer defaultButton) {
  return UserMessages::Instance().Show(owner, text, MessageButtons::kYesNoCancel,
                                       MessageIcon::kQuestion, defaultButton);
}

}  // namespace framework::ui
