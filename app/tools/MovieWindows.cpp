#include "app/tools/MovieWindows.h"

#include "app/CZephonDoc.h"
#include "app/view/CZephonView.h"

namespace app {

namespace {

// User-interface thread only.
MovieWindows* instance = nullptr;

}  // namespace

MovieWindows::MovieWindows() {
  instance = this;
}

MovieWindows::~MovieWindows() {
  if (instance == this) instance = nullptr;
}

MovieWindows* MovieWindows::Instance() {
  return instance;
}

DoneAction* MovieWindows::ChooseMovie(QWidget* owner, const std::string& documentPath,
                                      int highestStartZoom) {
  dialog.SetParentWindow(owner);
  dialog.highestStartZoom = highestStartZoom;
  if (dialog.ChooseMovieFile(documentPath) != framework::ui::IDOK) return nullptr;
  return &dialog.action;
}

void MovieWindows::RunMeter(CZephonView* view, CZephonDoc* doc, DoneAction* action) {
  meter.Bind(view, doc ? &doc->Grids() : nullptr, action);
  meter.DoModal();
}

void MovieWindows::EndMeter() {
  if (meter.GetWindow()) meter.EndDialog(framework::ui::IDOK);
}

}  // namespace app
