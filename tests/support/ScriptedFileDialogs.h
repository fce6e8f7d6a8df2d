// File dialogs that answer from a script instead of asking the user: each
// Run takes the next answer (a path, or nothing for Cancel; Cancel once the
// script is used up) and keeps the request, so tests can check what would
// have been shown.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "framework/ui/FileDialogs.h"

namespace framework::ui {

class ScriptedFileDialogs : public FileDialogs {
 public:
  void Answer(std::optional<std::string> path) { answers_.push_back(std::move(path)); }

  std::optional<std::string> Run(const FileDialogRequest& request) override {
    requests.push_back(request);
    if (answers_.empty()) return std::nullopt;
    std::optional<std::string> answer = std::move(answers_.front());
    answers_.pop_front();
    return answer;
  }

  std::vector<FileDialogRequest> requests;

 private:
  std::deque<std::optional<std::string>> answers_;
};

}  // namespace framework::ui
