#include "app/ExploredView.h"

namespace app {

namespace {

// User-interface thread only.
ViewCommandInstaller installer = nullptr;

}  // namespace

void SetViewCommandInstaller(ViewCommandInstaller newInstaller) {
  installer = newInstaller;
}

ViewCommandInstaller GetViewCommandInstaller() {
  return installer;
}

}  // namespace app
