#include "app/ToolWindows.h"

namespace app {

namespace {

ToolWindows noTools;
// User-interface thread only.
ToolWindows* installedTools = nullptr;

}  // namespace

ToolWindows& Tools() {
  return installedTools ? *installedTools : noTools;
}

void SetToolWindows(ToolWindows* tools) {
  installedTools = tools;
}

}  // namespace app
