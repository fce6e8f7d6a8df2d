// The message boxes on the screen, each answered by the Return key as soon as
// it shows, as a user who takes what the box offers does. Records every text
// and the answer Return gave.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <string>
#include <vector>

#include "framework/ui/UserMessages.h"

class ReturnOnMessageBoxes final : public framework::ui::UserMessages {
 public:
  struct Shown {
    std::string text;
    framework::ui::MessageAnswer answer;
  };

  // Installs itself while it lives, over whatever was installed.
  ReturnOnMessageBoxes() {
    previous_ = &UserMessages::Instance();
    UserMessages::SetInstance(nullptr);
    screen_ = &UserMessages::Instance();
    UserMessages::SetInstance(this);
  }
  ~ReturnOnMessageBoxes() override {
    UserMessages::SetInstance(previous_ == screen_ ? nullptr : previous_);
  }
  ReturnOnMessageBoxes(const ReturnOnMessageBoxes&) = delete;
  ReturnOnMessageBoxes& operator=(const ReturnOnMessageBoxes&) = delete;

  framework::ui::MessageAnswer Show(QWidget* owner, const std::string& text,
                                    framework::ui::MessageButtons buttons,
                                    framework::ui::MessageIcon icon,
                                    framework::ui::MessageAnswer defaultButton) override {
    QTimer presser;
    QObject::connect(&presser, &QTimer::timeout, [&presser] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return;
      presser.stop();
      QTest::keyClick(box, Qt::Key_Return);
    });
    presser.start(10);
    const framework::ui::MessageAnswer answer =
        screen_->Show(owner, text, buttons, icon, defaultButton);
    shown.push_back({text, answer});
    return answer;
  }

  std::vector<Shown> shown;

 private:
  UserMessages* previous_ = nullptr;
  UserMessages* screen_ = nullptr;
};
