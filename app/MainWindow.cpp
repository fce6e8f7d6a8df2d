/*
 * Keeps a pointer to the installed main window, without owning it, and hands out the window or its
 * frame widget, null while none is set.
 */
#include "app/MainWindow.h"

#include "framework/ui/MainFrame.h"
#include "framework/ui/UserInterfaceThread.h"
#include "platform/Assert.h"

namespace app {

namespace {

// User-interface thread only.
MainWindow* installed = nullptr;

}  // namespace

MainWindow* TheMainWindow() {
  KELVANE_ASSERT(framework::ui::OnUserInterfaceThread());
  return installed;
}

QWidget* MainWindowWidget() {
  return installed ? &installed->Frame() : nullptr;
}

void SetMainWindow(MainWindow* window) {
  installed = window;
}

}  // namespace app
