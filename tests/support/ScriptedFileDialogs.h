// File dialogs that answer from a script instead of asking the user: each
// Run takes the next answer (a path, or nothing for Cancel; Cancel once the
// script is used up, and with it the filter the user left chosen) and keeps
// the request, so tests can check what would have been shown. An answer the
// request refuses is shown as the refusal and the next answer taken.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "framework/ui/FileDialogs.h"
#include "framework/ui/UserMessages.h"

namespace framework::ui {

class ScriptedFileDialogs : public FileDialogs {
 public:
  // filterIndex 0 leaves the request's first filter chosen.
  void Answer(std::optional<std::string> path, int filterIndex = 0) {
    answers_.push_back({std::move(path), filterIndex});
  }

  std::optional<std::string> Run(const FileDialogRequest& request) override {
    requests.push_back(request);
    // A refused choice is told, as the dialog tells it, and the next answer
    // is the user's next try.
    for (;;) {
      if (answers_.empty()) return std::nullopt;
      const std::optional<std::string>& path = answers_.front().path;
      const std::string why = path && request.refuse ? request.refuse(*path) : std::string();
      if (why.empty()) break;
      refused.push_back(*path);
      ShowMessage(why, MessageIcon::kWarning, request.owner);
      answers_.pop_front();
    }
    Scripted answer = std::move(answers_.front());
    answers_.pop_front();
    if (request.chosenFilterIndex)
      *request.chosenFilterIndex = answer.filterIndex ? answer.filterIndex : request.filterIndex;
    return answer.path;
  }

  std::vector<FileDialogRequest> requests;
  // The choices the request refused, in order.
  std::vector<std::string> refused;

 private:
  struct Scripted {
    std::optional<std::string> path;
    int filterIndex;
  };
  std::deque<Scripted> answers_;
};

}  // namespace framework::ui
