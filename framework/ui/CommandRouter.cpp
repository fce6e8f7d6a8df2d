/*
 * Both calls fetch the route afresh and share one availability check, so what a menu shows and
 * what Execute allows follow the same rule.
 */
#include "framework/ui/CommandRouter.h"

namespace framework::ui {
namespace {

CommandState UpdateAlong(const std::vector<CommandTarget*>& route, int id) {
  CommandState state;
  for (CommandTarget* target : route) {
    if (target && target->HandleUpdate(id, state)) return state;
  }
  state.enabled = false;
  for (CommandTarget* target : route) {
    if (target && target->HasHandler(id)) {
      state.enabled = true;
      break;
    }
  }
  return state;
}

}  // namespace

CommandState CommandRouter::Update(int id) const {
  return UpdateAlong(route_ ? route_() : std::vector<CommandTarget*>(), id);
}

bool CommandRouter::Execute(int id) {
  const std::vector<CommandTarget*> route = route_ ? route_() : std::vector<CommandTarget*>();
  if (!UpdateAlong(route, id).enabled) return false;
  // Being enabled does not promise a handler: an update handler alone can enable the number, and
  // then the result is false.
  for (CommandTarget* target : route) {
    if (target && target->HandleCommand(id)) return true;
  }
  return false;
}

}  // namespace framework::ui
