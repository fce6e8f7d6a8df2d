// A stand-in for the message boxes: records every message and answers from a
// script given in advance, so that prompts can be tested without a screen.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "framework/ui/UserMessages.h"

class ScriptedUserMessages final : public framework::ui::UserMessages {
 public:
  struct Shown {
    std::string text;
    framework::ui::MessageButtons buttons;
    framework::ui::MessageIcon icon;
    framework::ui::MessageAnswer defaultButton;
  };

  // Installs itself while it lives.
  explicit ScriptedUserMessages(std::deque<framework::ui::MessageAnswer> answers = {})
      : answers_(std::move(answers)) {
    UserMessages::SetInstance(this);
  }
  ~ScriptedUserMessages() override { UserMessages::SetInstance(nullptr); }
  ScriptedUserMessages(const ScriptedUserMessages&) = delete;
  ScriptedUserMessages& operator=(const ScriptedUserMessages&) = delete;

  void Answer(framework::ui::MessageAnswer answer) { answers_.push_back(answer); }

  framework::ui::MessageAnswer Show(QWidget*, const std::string& text,
                                    framework::ui::MessageButtons buttons,
                                    framework::ui::MessageIcon icon,
                                    framework::ui::MessageAnswer defaultButton) override {
    using framework::ui::MessageAnswer;
    using framework::ui::MessageButtons;
    shown.push_back({text, buttons, icon, defaultButton});
    if (answers_.empty()) {
      // Unscripted: as if the user closed the box.
      ++unscripted;
      return buttons == MessageButtons::kOk      ? MessageAnswer::kOk
             : buttons == MessageButtons::kYesNo ? MessageAnswer::kNo
                                                 : MessageAnswer::kCancel;
    }
    const MessageAnswer answer = answers_.front();
    answers_.pop_front();
    return answer;
  }

  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const Shown& s : shown) texts.push_back(s.text);
    return texts;
  }

  std::vector<Shown> shown;
  int unscripted = 0;

 private:
  std::deque<framework::ui::MessageAnswer> answers_;
};
