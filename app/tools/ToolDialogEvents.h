// What the tool windows share on top of the dialog kit: one handler that
// hands every control notification of a window to a function of the window,
// so that each window keeps its reactions to its controls in one place.
#pragma once

#include <functional>
#include <utility>

#include "framework/ui/MessageHandlers.h"

namespace app {

class ControlEventHandler : public framework::ui::MessageHandlers {
 public:
  explicit ControlEventHandler(std::function<void(const framework::ui::ControlEvent&)> react)
      : react_(std::move(react)) {}
  void OnMessage(const framework::ui::ControlEvent& event) override { react_(event); }

 private:
  std::function<void(const framework::ui::ControlEvent&)> react_;
};

}  // namespace app
