// Where a command goes: along a route of targets, in the order active view,
// its document, its child frame, the main frame, the application. The first
// target with an update handler decides whether the command is available;
// without one, it is available when some target on the route handles it.
// Carrying out a command asks again at that moment, so a stale menu, button
// or shortcut never runs a command that is not available now.
#pragma once

#include <functional>
#include <vector>

#include "framework/ui/CommandTarget.h"

namespace framework::ui {

class CommandRouter {
 public:
  // The targets of the moment, in routing order; nulls are skipped.
  using Route = std::function<std::vector<CommandTarget*>()>;

  explicit CommandRouter(Route route) : route_(std::move(route)) {}

  // The command's state now.
  CommandState Update(int id) const;
  // Runs the command at the first target that handles it, when Update says
  // it is enabled; true when a handler ran.
  bool Execute(int id);

 private:
  Route route_;
};

}  // namespace framework::ui
