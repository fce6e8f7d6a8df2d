/*
 * Keeps a program-wide pointer to the newest instance, lends callers the action that the dialog
 * holds, and opens and closes the modal meter around the render.
 */
#include "app/tools/ZoomMovieWindows.h"

#include "app/CZephonDoc.h"
#include "app/CZephonView.h"

namespace app {

namespace {

// User-interface thread only.
ZoomMovieWindows* instance = nullptr;

}  // namespace

ZoomMovieWindows::ZoomMovieWindows() {
  instance = this;
}

ZoomMovieWindows::~ZoomMovieWindows() {
  // A newer instance may have taken the pointer over, and then it must stay.
  if (instance == this) instance = nullptr;
}

ZoomMovieWindows* ZoomMovieWindows::Instance() {
  return instance;
}

DoneAction* ZoomMovieWindows::ChooseMovie(QWidget* owner, const std::string& documentPath,
                                          int highestStartZoom) {
  dialog.SetParentWindow(owner);
  dialog.highestStartZoom = highestStartZoom;
  if (dialog.ChooseMovieFile(documentPath) != framework::ui::IDOK) return nullptr;
  return &dialog.action;
}

void ZoomMovieWindows::RunMeter(CZephonView* view, CZephonDoc* doc, DoneAction* action) {
  meter.Bind(view, doc ? &doc->Grids() : nullptr, action);
  meter.DoModal();
}

void ZoomMovieWindows::EndMeter() {
  // Without a window the meter is not open, so there is nothing to end.
  if (meter.GetWindow()) meter.EndDialog(framework::ui::IDOK);
}

}  // namespace app
