/*
 * Adds the palette editor and the colour mapping to the base set of tool windows, binds the
 * mapping along with the others, and closes the open dialogs when the closing notice calls for it.
 */
#include "app/tools/ProgramToolWindows.h"

#include <QDialog>

#include "app/CZephonDoc.h"
#include "app/ExploredView.h"
#include "app/MainWindow.h"

namespace app::tools {

ProgramToolWindows::ProgramToolWindows(Palette& palette) : editor_(palette) {}

ProgramToolWindows::~ProgramToolWindows() = default;

void ProgramToolWindows::BindView(ExploredView* view) {
  // A view without a document leaves the earlier bindings as they are.
  if (!view || !view->GetDocument()) return;
  mapping_.RefreshFromDocument(view->GetDocument());
  ProgramTools::BindView(view);
  mapping_.Bind(view);
}

void ProgramToolWindows::OnNotice(const ViewNotice& notice) {
  // A closing notice with value 0 leaves the windows open.
  if (notice.what != Notice::kViewClosing || notice.value == 0) return;
  for (framework::ui::VarlowDialog* dialog : framework::ui::OpenDialogTable)
    if (dialog) dialog->DestroyWindow();
}

void ProgramToolWindows::OpenPaletteEditor() {
  // Over the main window, so that working in a view leaves it in sight.
  editor_.SetParentWindow(MainWindowWidget());
  editor_.Open();
}

void ProgramToolWindows::OpenColourMapping(ExploredView* view) {
  mapping_.Bind(view);
  mapping_.SetParentWindow(MainWindowWidget());
  mapping_.Open();
}

}  // namespace app::tools
