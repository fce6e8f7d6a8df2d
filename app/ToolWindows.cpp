#include "app/ToolWindows.h"

namespace app {

namespace {

ToolWindows noToolWindows;
// User-interface thread only.
ToolWindows* installed = &noToolWindows;

}  // namespace

ToolWindows& Tools() {
  return *installed;
}

void SetToolWindows(ToolWindows* tools) {
  installed = tools ? tools : &noToolWindows;
}

}  // namespace app
