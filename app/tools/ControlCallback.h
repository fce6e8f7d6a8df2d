// A dialog handler that hands one control's notifications of one kind to a
// function, for controls whose change is more than a bound variable.
#pragma once

#include <functional>

#include "framework/ui/MessageHandlers.h"

namespace app {

class ControlCallback : public framework::ui::MessageHandlers {
 public:
  ControlCallback(framework::ui::ControlNotification notification,
                  std::function<void(int argument)> callback)
      : notification_(notification), callback_(std::move(callback)) {}
  void OnMessage(const framework::ui::ControlEvent& event) override {
    if (IsMine(event, notification_)) callback_(event.argument);
  }

 private:
  framework::ui::ControlNotification notification_;
  std::function<void(int)> callback_;
};

}  // namespace app
