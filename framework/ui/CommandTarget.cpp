/*
 * Keeps two independent tables, one of handlers and one of update handlers, which the registering
 * methods fill and the Handle methods look up by number. A number may stand in either table alone.
 * Registering it again replaces the earlier entry.
 */
#include "framework/ui/CommandTarget.h"

namespace framework::ui {

bool CommandTarget::HandleCommand(int id) {
  const auto it = handlers_.find(id);
  if (it == handlers_.end()) return false;
  // A copy: the handler may replace its own table entry while it runs.
  const Handler handler = it->second;
  handler();
  return true;
}

bool CommandTarget::HandleUpdate(int id, CommandState& state) {
  const auto it = updates_.find(id);
  if (it == updates_.end()) return false;
  const UpdateHandler update = it->second;
  update(state);
  return true;
}

bool CommandTarget::HasHandler(int id) const {
  return handlers_.count(id) != 0;
}

void CommandTarget::OnCommand(int id, Handler handler) {
  handlers_[id] = std::move(handler);
}

void CommandTarget::OnUpdate(int id, UpdateHandler handler) {
  updates_[id] = std::move(handler);
}

void CommandTarget::OnCommandRange(int first, int last, std::function<void(int)> handler) {
  // Both ends are included, and each number gets its own entry: 57616 to 57631 makes sixteen, any
  // of which a later OnCommand can replace singly.
  for (int id = first; id <= last; ++id) handlers_[id] = [handler, id] { handler(id); };
}

void CommandTarget::OnUpdateRange(int first, int last,
                                  std::function<void(int, CommandState&)> handler) {
  for (int id = first; id <= last; ++id) {
    updates_[id] = [handler, id](CommandState& state) { handler(id, state); };
  }
}

}  // namespace framework::ui
