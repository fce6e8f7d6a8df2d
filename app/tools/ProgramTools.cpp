#include "app/tools/ProgramTools.h"

#include <QDialog>

#include "app/CMainFrame.h"
#include "app/tools/AutoExplore.h"
#include "app/tools/IterDialog.h"
#include "app/tools/JuliaSeed.h"
#include "app/tools/SetLocationDialog.h"
#include "app/tools/StatusDialog.h"

namespace app {

namespace {

// Shows a program-wide tool window over the main window, or brings it
// forward when it is open.
void Open(framework::ui::VarlowDialog& dialog) {
  if (!dialog.GetWindow()) dialog.SetParentWindow(CMainFrame::Instance());
  dialog.modeless = true;
  dialog.Create();
}

}  // namespace

ProgramTools::ProgramTools()
    : iterations_(std::make_unique<IterDialog>()),
      status_(std::make_unique<StatusDialog>()),
      location_(std::make_unique<SetLocationDialog>()),
      seed_(std::make_unique<JuliaSeed>()) {}

ProgramTools::~ProgramTools() = default;

void ProgramTools::AttachIterationDialog(CZephonView* view, int maxIterations,
                                         framework::AbstractBitmap* bitmap,
                                         engine::IterDataHolder* grids) {
  iterations_->Attach(view, maxIterations, bitmap, grids);
}

void ProgramTools::OpenIterationDialog() {
  Open(*iterations_);
}

void ProgramTools::StatusSetSource(CZephonView* view, engine::FractalLocation* location,
                                   engine::Calculator* calculator, engine::IterDataHolder* grids,
                                   engine::HomeWork* work, bool paused) {
  status_->SetSource(view, location, calculator, grids, work, paused);
}

void ProgramTools::StatusUpdateZoomInfo(double pendingZoom) {
  status_->UpdateZoomInfo(pendingZoom);
}

void ProgramTools::StatusUpdateCursorInfo() {
  status_->UpdateCursorInfo();
}

void ProgramTools::StatusSetRotation(double radians) {
  status_->SetRotation(radians);
}

void ProgramTools::StatusUpdateWindowSize() {
  status_->UpdateWindowSize();
}

void ProgramTools::StatusUpdateProgress() {
  status_->UpdateProgress(true);
}

void ProgramTools::StatusSetPaused(bool paused) {
  status_->SetPaused(paused);
}

void ProgramTools::StatusPaletteChanged() {
  status_->OnPaletteChanged();
}

void ProgramTools::OpenStatusWindow() {
  Open(*status_);
}

bool ProgramTools::StatusWindowExists() const {
  return status_->GetWindow() != nullptr;
}

void ProgramTools::CloseStatusWindow() {
  status_->DestroyWindow();
}

void ProgramTools::LocationBind(CZephonView* view, engine::FractalLocation* location) {
  location_->Bind(view, location);
}

void ProgramTools::LocationUpdateLocation(double pendingZoom) {
  location_->UpdateLocation(pendingZoom);
}

void ProgramTools::LocationUpdateRotation(double radians) {
  location_->UpdateRotation(radians);
}

void ProgramTools::OpenLocationWindow() {
  Open(*location_);
}

void ProgramTools::JuliaSeedBind(CZephonView* view, CZephonDoc* document) {
  seed_->Bind(view, document);
}

CZephonView* ProgramTools::JuliaSeedBoundView() const {
  return seed_->BoundView();
}

bool ProgramTools::JuliaSeedWindowExists() const {
  return seed_->GetWindow() != nullptr;
}

bool ProgramTools::DisplayJuliaSeeds() const {
  return seed_->displaySeeds;
}

void ProgramTools::JuliaSeedRefresh() {
  seed_->Refresh();
}

void ProgramTools::JuliaSeedOpen() {
  Open(*seed_);
}

AutoExplore& ProgramTools::Explorer() {
  // Made when first wanted: it reads its settings and makes the folder of its
  // default finds, which a start without it has no call to do.
  if (!explorer_) explorer_ = std::make_unique<AutoExplore>();
  return *explorer_;
}

void ProgramTools::OpenAutoExplorer(CZephonView* view) {
  AutoExplore& explorer = Explorer();
  if (!explorer.GetWindow()) explorer.SetParentWindow(CMainFrame::Instance());
  explorer.OpenFor(view);
}

void ProgramTools::AutoExplorerViewCompleted(CZephonView* view) {
  if (explorer_) explorer_->ViewCompleted(view);
}

bool ProgramTools::AutoExplorerWindowOpen() const {
  return explorer_ && explorer_->GetWindow() != nullptr;
}

void ProgramTools::ReleaseView(CZephonView* view, bool lastView) {
  (void)lastView;
  if (explorer_) explorer_->ReleaseView(view);
  if (iterations_->BoundView() == view) iterations_->Detach();
  if (status_->BoundView() == view)
    status_->SetSource(nullptr, nullptr, nullptr, nullptr, nullptr, false);
  if (location_->BoundView() == view) location_->Bind(nullptr, nullptr);
  if (seed_->BoundView() == view) {
    seed_->Bind(nullptr, nullptr);
    seed_->DestroyWindow();
  }
}

}  // namespace app
