#include "app/tools/ProgramToolWindows.h"

#include <QDialog>

#include "app/CMainFrame.h"
#include "app/CZephonDoc.h"
#include "app/view/CZephonView.h"

namespace app {

ProgramToolWindows::ProgramToolWindows(Palette& palette) : editor_(palette) {}

ProgramToolWindows::~ProgramToolWindows() = default;

void ProgramToolWindows::OpenPaletteEditor() {
  // Over the main window, so that working in a view leaves it in sight.
  editor_.SetParentWindow(CMainFrame::Instance());
  editor_.Open();
}

void ProgramToolWindows::PaletteShowColourIndex(int index) {
  editor_.ShowColourIndex(index, true);
}

void ProgramToolWindows::PaletteClearColourIndex() {
  editor_.ClearColourIndex();
}

framework::ui::CommandTarget* ProgramToolWindows::PaletteEditorCommands() {
  return editor_.Commands();
}

void ProgramToolWindows::OpenColourMapping(CZephonView* view) {
  ColourMappingBind(view);
  mapping_.SetParentWindow(CMainFrame::Instance());
  mapping_.Open();
}

void ProgramToolWindows::ColourMappingRefreshFromDocument(CZephonDoc* document) {
  mapping_.RefreshFromDocument(document);
}

void ProgramToolWindows::ColourMappingBind(CZephonView* view) {
  mapping_.attachedView = view;
  if (mapping_.GetWindow()) mapping_.UpdateCaption();
}

void ProgramToolWindows::ReleaseView(CZephonView* view, bool lastView) {
  ProgramTools::ReleaseView(view, lastView);
  if (view) mapping_.ForgetDocument(view->GetDocument());
  if (mapping_.attachedView == view) {
    mapping_.attachedView = nullptr;
    if (mapping_.GetWindow()) mapping_.UpdateCaption();
  }
  if (!lastView) return;
  for (framework::ui::VarlowDialog* dialog : framework::ui::OpenDialogTable)
    if (dialog) dialog->DestroyWindow();
}

}  // namespace app
