/*
 * Hands out the installed tool windows, or an inert set so that callers need no null check.
 */
#include "app/ToolWindows.h"

#include "framework/ui/UserInterfaceThread.h"
#include "platform/Assert.h"

namespace app {

namespace {

ToolWindows noTools;
// User-interface thread only.
ToolWindows* installedTools = nullptr;

}  // namespace

ToolWindows& Tools() {
  KELVANE_ASSERT(framework::ui::OnUserInterfaceThread());
  return installedTools ? *installedTools : noTools;
}

// Only the pointer is kept, so null must be set before the installed set is destroyed.
void SetToolWindows(ToolWindows* tools) {
  KELVANE_ASSERT(framework::ui::OnUserInterfaceThread());
  installedTools = tools;
}

}  // namespace app
