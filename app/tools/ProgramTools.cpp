/*
 * Holds one object for each program-wide tool window and points it at the view in use. The objects
 * last as long as the set, while their windows on screen come and go, so GetWindow tells whether
 * one is showing. BindView moves the windows to another view, and the open calls attach a window
 * before showing it. A static pointer gives other code the set built last, until that is
 * destroyed.
 */
#include "app/tools/ProgramTools.h"

#include <QDialog>

#include "app/CZephonDoc.h"
#include "app/ExploredView.h"
#include "app/MainWindow.h"
#include "app/tools/AutoExplore.h"
#include "app/tools/IterDialog.h"
#include "app/tools/JuliaSeed.h"
#include "app/tools/SetLocationDialog.h"
#include "app/tools/StatusDialog.h"

namespace app::tools {

namespace {

// User-interface thread only.
ProgramTools* instance = nullptr;

// Shows a program-wide tool window over the main window, or brings it
// forward when it is open.
void Open(framework::ui::VarlowDialog& dialog) {
  // The parent is set only before a window is made; an open one keeps the parent it has.
  if (!dialog.GetWindow()) dialog.SetParentWindow(MainWindowWidget());
  dialog.modeless = true;
  dialog.Create();
}

bool IsJulia(CZephonDoc& doc) {
  // Only the lowest bit counts: modes 1 and 3 pass, mode 2 does not.
  return doc.GetCalculator().info->mode & 1;
}

}  // namespace

ProgramTools::ProgramTools()
    : iterations_(std::make_unique<IterDialog>()),
      status_(std::make_unique<StatusDialog>()),
      location_(std::make_unique<SetLocationDialog>()),
      seed_(std::make_unique<JuliaSeed>()) {
  instance = this;
}

ProgramTools::~ProgramTools() {
  // Destroying an older set must not clear the pointer to a newer one. The destructor is in this
  // file because unique_ptr needs the complete window classes, which the header only declares.
  if (instance == this) instance = nullptr;
}

ProgramTools* ProgramTools::Instance() {
  return instance;
}

bool ProgramTools::StatusWindowExists() const {
  return status_->GetWindow() != nullptr;
}

void ProgramTools::CloseStatusWindow() {
  status_->DestroyWindow();
}

void ProgramTools::BindView(ExploredView* view) {
  CZephonDoc* doc = view ? view->GetDocument() : nullptr;
  if (!doc) return;
  // For any other kind of document the seed window stays bound to the view it had.
  if (IsJulia(*doc)) {
    seed_->Bind(view, doc);
    if (seed_->GetWindow()) seed_->Refresh();
  }
  iterations_->AttachTo(view);
  status_->BindTo(view);
  location_->Bind(view, &doc->Location());
  location_->UpdateLocation(0);
}

void ProgramTools::OpenIterationDialog(ExploredView* view) {
  if (!view || !view->GetDocument()) return;
  iterations_->AttachTo(view);
  Open(*iterations_);
}

void ProgramTools::OpenStatusWindow(ExploredView* view) {
  if (!view || !view->GetDocument()) return;
  status_->BindTo(view);
  Open(*status_);
}

void ProgramTools::OpenLocationWindow(ExploredView* view) {
  CZephonDoc* doc = view ? view->GetDocument() : nullptr;
  if (!doc) return;
  location_->Bind(view, &doc->Location());
  location_->UpdateLocation(0);
  Open(*location_);
}

void ProgramTools::OpenJuliaSeedWindow(ExploredView* view, CZephonDoc* document) {
  seed_->Bind(view, document);
  if (seed_->GetWindow()) seed_->Refresh();
  Open(*seed_);
}

AutoExplore& ProgramTools::Explorer() {
  // Made when first wanted: it reads its settings and makes the folder of its
  // default finds, which a start without it has no call to do.
  if (!explorer_) explorer_ = std::make_unique<AutoExplore>();
  return *explorer_;
}

bool ProgramTools::ExplorerWindowOpen() const {
  // Tests the pointer instead of calling Explorer(), which would create the object just to answer.
  return explorer_ && explorer_->GetWindow() != nullptr;
}

void ProgramTools::OpenAutoExplorer(ExploredView* view) {
  AutoExplore& explorer = Explorer();
  if (!explorer.GetWindow()) explorer.SetParentWindow(MainWindowWidget());
  explorer.OpenFor(view);
}

}  // namespace app::tools
