/*
 * Runs one fractal window's picture: it keeps location, grid and formula in step and hands a
 * single job, which points into this document, to the calculation pool. Most changes follow one
 * path: stop the job, alter location and grid, refresh the precision, restart. The zoom and scroll
 * methods do only the middle part and leave stopping and restarting to their callers. The window
 * is reached through hooks that default to doing nothing, so a document also works without a view.
 * The pool and the active-document source are shared by all documents.
 */
#include "app/CZephonDoc.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include <QCoreApplication>
#include <QEvent>

#include "app/AppEvents.h"
#include "app/CalculatorHandOver.h"
#include "app/Commands.h"
#include "app/ImageComments.h"
#include "app/SaveBitmapOnly.h"
#include "app/ToolWindows.h"
#include "app/ViewNotices.h"
#include "engine/CalcThreadPool.h"
#include "engine/IterDataBase.h"
#include "framework/ui/CommandIds.h"
#include "framework/ui/UserMessages.h"
#include "framework/ui/View.h"

namespace app {

namespace {

// Not owned. While it is null, RestartCalculation still prepares the grid but starts no job.
engine::CalcThreadPool* calcPool = nullptr;
std::function<CZephonDoc*()> activeDocument;

}  // namespace

void CZephonDoc::SetCalcPool(engine::CalcThreadPool* pool) {
  calcPool = pool;
}
void CZephonDoc::SetActiveDocumentSource(std::function<CZephonDoc*()> source) {
  activeDocument = std::move(source);
}

CZephonDoc::CZephonDoc()
    : calculator_(TakeHandedOverCalculator()), homework_(std::make_unique<engine::HomeWork>()) {
  // The chooser's formula, bound already; without one the default formula.
  if (!calculator_) {
    calculator_ = std::make_unique<engine::Calculator>();
    calculator_->SelectDefault();
  }
  const engine::PluginInfo& info = *calculator_->info;
  // The low bit of mode picks one of two sets of values and is set for a Julia set: modes 0 and 2
  // use entry 0, modes 1 and 3 use entry 1.
  const int startIterations =
      info.IsBound() ? info.modeSettings[info.mode & 1].startIterations : kDefaultStartIterations;
  grids_.Create(startIterations);
  // The job keeps plain pointers to these members, so it must be stopped before one of them is
  // replaced or destroyed.
  homework_->calculator = calculator_.get();
  homework_->location = &location_;
  homework_->gridHolder = &grids_;
  homework_->displayBitmap = displayBitmap_;
  homework_->view = &silentSink_;
  // Needs the grids and the calculator made above: it resizes the grid, copies the size to the
  // location and sets the precision from both.
  SetGridSize(1, 1);
  OnCommand(+Cmd::kEditUndo, [this] { OnEditUndo(); });
  OnCommand(+Cmd::kEditRedo, [this] { OnEditRedo(); });
  OnCommand(+Cmd::kEdges, [this] { OnToggleEdges(); });
  OnUpdate(+Cmd::kEdges, [this](framework::ui::CommandState& state) {
    const bool can = CanToggleEdges();
    state.Enable(can);
    state.SetCheck(Grid()->IsEdges() ? 1 : 0);
    // A greyed item says why.
    state.SetPrompt(can                       ? CommandPromptOf(Cmd::kEdges)
                    : Grid()->VirtualScreen() ? kOffOnVirtualScreenPrompt
                                              : kEdgesOffWhenAntialiasedPrompt);
  });
  OnCommand(+Cmd::kShowLocation, [this] {
    showLocation_ = !showLocation_;
    hooks_->RepaintFirstView();
  });
  OnUpdate(+Cmd::kShowLocation,
           [this](framework::ui::CommandState& state) { state.SetCheck(showLocation_ ? 1 : 0); });
  OnCommand(+Cmd::kCoordinateGrid, [this] {
    coordinateGrid_ = !coordinateGrid_;
    if (coordinateGrid_) hooks_->BuildCoordinateGrid();
    hooks_->UpdateAllViews();
  });
  OnUpdate(+Cmd::kCoordinateGrid,
           [this](framework::ui::CommandState& state) { state.SetCheck(coordinateGrid_ ? 1 : 0); });
  OnCommand(+Cmd::kEditCopy, [this] { OnEditCopy(); });
  OnCommand(+Cmd::kImageComments, [this] { EditComment(); });
  OnUpdate(+Cmd::kMakeZoomMovie,
           [this](framework::ui::CommandState& state) { state.Enable(CanMakeZoomMovie()); });
  OnUpdate(+Cmd::kEditUndo, [this](framework::ui::CommandState& state) {
    state.Enable(CanUndo());
    state.textSet = true;
    state.text = CanUndo() ? "&Undo " + UndoLabel() + "\tCtrl+Z" : "&Undo\tCtrl+Z";
  });
  OnUpdate(+Cmd::kEditRedo, [this](framework::ui::CommandState& state) {
    state.Enable(CanRedo());
    state.textSet = true;
    state.text = CanRedo() ? "&Redo " + RedoLabel() + "\tCtrl+Shift+Z" : "&Redo\tCtrl+Shift+Z";
  });
}

CZephonDoc::~CZephonDoc() {
  // The members the job points to are destroyed right after this body, so the workers have to let
  // go of them first.
  StopCalculation();
}

void CZephonDoc::SetViewHooks(DocumentViewHooks* hooks) {
  // The workers report through homework_->view, so it may change only while none is running.
  // Nothing is restarted here; that is left to the caller.
  StopCalculation();
  hooks_ = hooks ? hooks : &defaultHooks_;
  engine::ViewSink* sink = hooks_->Sink();
  // Hooks may exist without a sink; the silent one then stands in, so the job's view is never
  // null.
  homework_->view = sink ? sink : &silentSink_;
}

void CZephonDoc::SetDisplayBitmap(framework::AbstractBitmap* bitmap) {
  StopCalculation();
  // Null brings back the document's own bitmap, so displayBitmap_ can be used everywhere without a
  // null check.
  displayBitmap_ = bitmap ? bitmap : &ownBitmap_;
  homework_->displayBitmap = displayBitmap_;
}

void CZephonDoc::SetComment(const std::string& text) {
  comment_ = CutAtCharacterBoundary(text, kMaxCommentLength);
}

void CZephonDoc::EditComment() {
  QWidget* parent = GetViews().empty() ? nullptr : GetViews().front();
  ImageComments dialog(parent, comment_);
  dialog.DoModal();
  // After Cancel the dialog still holds the copy it was given.
  const std::string before = comment_;
  SetComment(dialog.GetText());
  // Compared after the cut, so text that differs only beyond the length limit does not mark the
  // document as modified.
  if (comment_ != before) NoteUnsavedChange();
}

void CZephonDoc::NoteUnsavedChange() {
  unsavedChange_ = true;
  UpdateModifiedFlag();
}

void CZephonDoc::UpdateModifiedFlag() {
  SetModifiedFlag(unsavedChange_ || !location_.IsAtSaved() || Grid()->IsEdges() != savedEdges_);
}

void CZephonDoc::MarkSaved() {
  // Resets everything UpdateModifiedFlag looks at. If one were left out, the next
  // RestartCalculation would turn the modified flag on again.
  location_.MarkSaved();
  unsavedChange_ = false;
  savedEdges_ = Grid()->IsEdges();
  SetModifiedFlag(false);
}

void CZephonDoc::OnEditCopy() {
  // The workers may go on painting meanwhile: the copy is the picture as it
  // stands.
  if (!CopyBitmapToClipboard(*displayBitmap_, &Grid()->PaintLock()))
    framework::ui::ShowMessage("Copying to the clipboard failed.");
}

bool CZephonDoc::CanMakeZoomMovie() const {
  // The limit lies just under 1, so a count that rounding has left at 0.9995 still passes.
  if (location_.zoomCount < 0.999 || Notices().ZoomMovieWindowOpen()) return false;
  engine::FixedNumber x, y;
  location_.GetCentre(&x, &y);
  // Doubles are enough here: digits beyond their precision hardly matter to a test against -3 and
  // 3.
  const double cx = x.ToDouble(), cy = y.ToDouble();
  return cx >= -3.0 && cx <= 3.0 && cy >= -3.0 && cy <= 3.0;
}

void CZephonDoc::PostRefreshToolWindows() {
  if (GetViews().empty()) return;
  // Qt takes ownership of a posted event and deletes it after delivery, so it has to come from
  // new.
  QCoreApplication::postEvent(GetViews().front(), new QEvent(kUwmRefreshToolWindows));
}

void CZephonDoc::OpenJuliaSeedWindow() {
  if (ExploredView* view = hooks_->FirstView()) Tools().OpenJuliaSeedWindow(view, this);
}

void CZephonDoc::NoticeRestoredSeed() {
  if (calculator_->info->mode & 1)
    Notices().Post({.what = Notice::kJuliaSeed, .view = hooks_->FirstView(), .document = this});
}

void CZephonDoc::MatchActiveWindowSize() {
  // Done first, so each early return below still leaves the default location.
  ResetLocation();
  CZephonDoc* active = activeDocument ? activeDocument() : nullptr;
  if (!active) return;
  showLocation_ = active->showLocation_;
  int width = 0, height = 0;
  if (!active->hooks_->GetFrameSize(&width, &height)) return;
  if (active->hooks_->IsFrameMaximisedOrMinimised() || hooks_->IsFrameMaximisedOrMinimised())
    return;
  hooks_->SetFrameSize(width, height);
}

void CZephonDoc::StopCalculation() {
  // The flag says that the job was handed to the pool; without one this does nothing. Changes call
  // this first also because RestartCalculation ignores a document whose flag is still set.
  if (!calculating_) return;
  if (calcPool) calcPool->StopHomeWork(homework_.get());
  calculating_ = false;
}

void CZephonDoc::UpdatePrecision(bool adjustLimit) {
  // The bit count belongs to the location, so this has to run after the location has changed, not
  // before. The calculator decides whether that many bits call for fixed point.
  const int bits = location_.precisionBits;
  Grid()->SetPrecision(bits, calculator_->info->extraBits, calculator_->UsesFixedPoint(bits),
                       adjustLimit);
}

bool CZephonDoc::SetGridSize(int width, int height) {
  // The grid comes first: SyncGridSize reads the size back from it, and the precision is then set
  // for the location that results.
  const bool changed = Grid()->Resize(width, height);
  SyncGridSize();
  UpdatePrecision(true);
  return changed;
}

void CZephonDoc::SyncGridSize() {
  const engine::IterDataBase* grid = Grid();
  const int width = grid->Width();
  const int height = grid->Height();
  if (width == location_.gridWidth && height == location_.gridHeight) return;
  // The order matters: the offsets are folded in while the location still has its old size, and
  // the steps and symmetry lines are then worked out for the new one.
  location_.FoldOffsets();
  location_.SetGridSize(width, height);
  location_.ComputeSteps();
  location_.FindSymmetryLines();
}

void CZephonDoc::ResetLocation() {
  Grid()->Reset();
  location_.SetDefault();
  UpdatePrecision(true);
}

void CZephonDoc::ChangeZoomCount(double power, bool adjustLimit, bool aboutCentre) {
  // The location's flag has the opposite sense of aboutCentre, hence the negation.
  location_.ChangeZoomCount(power, !aboutCentre);
  Grid()->OnZoomCountChanged(power);
  UpdatePrecision(adjustLimit);
}

void CZephonDoc::RestartCalculation(bool resume, double scale) {
  // A job starts only for a ready document with a valid bitmap, no job running and cells still to
  // calculate. Callers need not test this themselves; otherwise only the modified flag and the
  // zoom pane are brought up to date.
  if (ready_ && displayBitmap_->IsValid() && !calculating_ && Grid() && !Grid()->IsComplete()) {
    SyncGridSize();
    if (paused_) {
      // Paused, nothing is started, but a fresh start still sets the elapsed time back to zero.
      if (!resume) homework_->SetElapsedPaused(0.0);
    } else {
      std::string text = calculator_->DescribePrecision(location_);
      // The description serves as a fingerprint of the arithmetic. When it differs from the last
      // one, the cells already there were calculated another way and must not be mixed with new
      // ones.
      if (text != precisionText_) {
        Grid()->ResetCells();
        precisionText_ = std::move(text);
      }
      const engine::PluginInfo& info = *calculator_->info;
      Grid()->SetSymmetry(info.reflectTypes[info.mode & 1], location_.symmetryRow,
                          location_.symmetryColumn, displayBitmap_);
      if (calcPool) {
        // With several workers the grid repaints on demand.
        engine::IterDataBase* const grids[] = {grids_.ShortGrid(), grids_.IntGrid()};
        for (engine::IterDataBase* grid : grids) {
          if (grid) grid->SetWorkerCount(calcPool->ThreadCount());
        }
        // Comes last, because the workers may begin at once with the grid settings made above.
        calcPool->AssignHomeWork(homework_.get(), resume, scale);
        calculating_ = true;
      }
    }
  }
  // Also runs when no job was started, since the location may have changed all the same.
  UpdateModifiedFlag();
  if (activeDocument && activeDocument() == this) hooks_->ShowZoomCount(location_.zoomCount);
}

void CZephonDoc::StartFrom(CZephonDoc& source, NewDocumentKind kind) {
  // The copied settings may change the grid's size, so the location is matched to it at once.
  Grid()->CopySettingsFrom(*source.Grid());
  SyncGridSize();
  // Resets location and grid, so it has to come before the source's location and limit are copied
  // below.
  MatchActiveWindowSize();
  if (kind != NewDocumentKind::kNew) {
    const engine::PluginInfo& theirs = *source.calculator_->info;
    engine::PluginInfo& ours = *calculator_->info;
    // When the source's formula cannot be loaded by its labels, the default one takes its place.
    if (!ours.LoadByLabel(theirs.pluginName.c_str(), theirs.label.c_str(), theirs.settingsBlock,
                          theirs.settingsLength)) {
      calculator_->SelectDefault();
    }
    ours.mode = theirs.mode;
    ours.extraBits = theirs.extraBits;
    ours.overflowPoint = theirs.overflowPoint;
  }
  if (kind == NewDocumentKind::kDuplicate || kind == NewDocumentKind::kDuplicateAsJulia) {
    paused_ = source.paused_;
    location_.CopyFrom(source.location_);
    UpdatePrecision(true);
    const engine::IterDataBase* theirGrid = source.Grid();
    const int limit = std::clamp(theirGrid->EffectiveLimit(), 0, engine::kMaxIterationLimit);
    engine::SetMaxIterationsAndRecolour(limit, displayBitmap_, Grid(), false);
    engine::PluginInfo& ours = *calculator_->info;
    // Flips only the low bit: mode 0 becomes 1, and a source that is a Julia set already goes from
    // 1 back to 0. A formula without Julia sets gives a plain duplicate.
    if (kind == NewDocumentKind::kDuplicateAsJulia && ours.HasJulia()) ours.mode ^= 1;
  }
  // Other kinds keep the flag MatchActiveWindowSize took from the source.
  if (kind == NewDocumentKind::kViewLocation) showLocation_ = true;
  if (calculator_->info->mode & 1) {
    engine::FixedNumber x, y;
    // A Julia source passes on its own seed. From any other source the centre becomes the seed: a
    // picture centred on -0.75, 0.1 gives the Julia set of that point.
    if (source.calculator_->info->mode & 1) {
      x = source.location_.juliaX;
      y = source.location_.juliaY;
    } else {
      source.location_.GetCentre(&x, &y);
    }
    location_.SetJuliaSeed(&x, &y, false);
  }
  UpdatePrecision(true);
  const engine::IterDataBase* theirGrid = source.Grid();
  const engine::IterDataBase* ourGrid = Grid();
  // The source's picture is right for this document only if formula, mode, location, limit and
  // grid size all agree. A duplicate turned into a Julia set fails on the mode and starts without
  // it.
  if (calculator_->info->mode == source.calculator_->info->mode &&
      calculator_->info->IsSame(*source.calculator_->info) && location_.SameAs(source.location_) &&
      ourGrid->EffectiveLimit() == theirGrid->EffectiveLimit() &&
      ourGrid->Width() == theirGrid->Width() && ourGrid->Height() == theirGrid->Height()) {
    // The duplicate shows the picture at once while its own grid is
    // calculated over it.
    Grid()->CopySettingsFrom(*source.Grid());
    if (source.displayBitmap_->IsValid()) {
      // The source may still be calculating: its workers paint under this.
      std::unique_lock hold(source.Grid()->PaintLock());
      source.displayBitmap_->CopyTo(displayBitmap_);
    }
    // The time goes on from the source's: after 30 seconds there, the duplicate starts at 30.
    homework_->SetElapsedPaused(source.homework_->GetElapsed());
  }
}

bool CZephonDoc::OnNewDocument() {
  return NewDocument(NewDocumentKind::kNew);
}

bool CZephonDoc::NewDocument(NewDocumentKind kind) {
  if (!framework::ui::Document::OnNewDocument()) return false;
  homework_->SetElapsedPaused(0.0);
  CZephonDoc* source = activeDocument ? activeDocument() : nullptr;
  // When this document is itself the active one, there is nothing to copy from.
  if (source && source != this) {
    StartFrom(*source, kind);
  } else {
    MatchActiveWindowSize();
  }
  const engine::PluginInfo& info = *calculator_->info;
  // Catches a seed still at zero, with no source to take one from or with a source centred on the
  // origin.
  if ((info.mode & 1) && location_.juliaX.ToDouble() == 0.0 && location_.juliaY.ToDouble() == 0.0) {
    engine::FixedNumber x, y;
    x.FromDouble(-0.732);
    y.FromDouble(0.241);
    location_.SetJuliaSeed(&x, &y, false);
  }
  // Recorded beforehand, so that RestartCalculation finds the same text and does not reset the
  // cells.
  precisionText_ = calculator_->DescribePrecision(location_);
  // Must be set before the restart, which does nothing for a document that is not ready.
  ready_ = true;
  RestartCalculation(true, 1.0);
  if (info.mode & 1) OpenJuliaSeedWindow();
  return true;
}

// ---------------------------------------------------------------------------
// Changes of location

int CZephonDoc::CellX(int x) const {
  const engine::IterDataBase* grid = Grid();
  // An empty bitmap has width 0; the minimum of 1 avoids dividing by it.
  const int width = std::max(displayBitmap_->width, 1);
  // Multiplied in 64 bits before dividing. With 1600 cells over 800 pixels, pixel 5 is cell 10;
  // with 800 cells over 1600 pixels, pixels 10 and 11 both fall in cell 5.
  return int(int64_t(x) * grid->Width() / width);
}

int CZephonDoc::CellY(int y) const {
  const engine::IterDataBase* grid = Grid();
  const int height = std::max(displayBitmap_->height, 1);
  return int(int64_t(y) * grid->Height() / height);
}

void CZephonDoc::ZoomRect(int x0, int y0, int x1, int y1, double factor, bool adjustLimit) {
  const int a = CellX(x0), b = CellY(y0), c = CellX(x1), d = CellY(y1);
  location_.ZoomRect(a, b, c, d, factor);
  // Gets the same cell rectangle as the location, so that reused cells land where the new location
  // expects them.
  Grid()->ZoomReuse(a, b, c, d, factor);
  UpdatePrecision(adjustLimit);
}

QPoint CZephonDoc::Scroll(int dx, int dy) {
  // A move smaller than a cell still moves the picture by one.
  int cx = CellX(dx);
  int cy = CellY(dy);
  // With half as many cells as pixels, dx = -1 divides to 0 and becomes -1 cell, which is two
  // pixels. The returned cells, not dx, tell how far the picture moved.
  if (cx == 0 && dx != 0) cx = dx > 0 ? 1 : -1;
  if (cy == 0 && dy != 0) cy = dy > 0 ? 1 : -1;
  ScrollCells(cx, cy);
  return QPoint(cx, cy);
}

void CZephonDoc::ScrollCells(int cx, int cy) {
  Grid()->Scroll(cx, cy, 0);
  location_.Scroll(cx, cy);
}

void CZephonDoc::ZoomAtPoint(int x, int y, double factor) {
  const int cx = CellX(x), cy = CellY(y);
  Grid()->OnZoomAbout(cx, cy, factor);
  // A rectangle with both corners on one cell stands for zooming about that point.
  location_.ZoomRect(cx, cy, cx, cy, factor);
  UpdatePrecision(true);
}

void CZephonDoc::SetCentre(const engine::FixedNumber& x, const engine::FixedNumber& y, bool clear,
                           bool recalculate) {
  StopCalculation();
  // When the location takes no new centre, the job stopped above is simply resumed.
  if (!location_.SetCentre(x, y)) {
    RestartCalculation(true, 1.0);
    return;
  }
  Grid()->ResetCells();
  UpdatePrecision(true);
  if (clear) {
    if (displayBitmap_->IsValid()) displayBitmap_->Clear();
    hooks_->UpdateAllViews();
  } else if (!recalculate) {
    // With the grid marked complete, RestartCalculation starts no job and the picture stays as it
    // is.
    Grid()->MarkComplete();
  }
  RestartCalculation(false, 1.0);
  PostRefreshToolWindows();
}

bool CZephonDoc::SetJuliaSeed(const engine::FixedNumber& x, const engine::FixedNumber& y) {
  StopCalculation();
  if (!ready_) return false;
  const bool changed = location_.SetJuliaSeed(&x, &y, true);
  // The work done so far belongs to the old seed.
  if (changed) Grid()->ResetWork();
  // Needed for an unchanged seed too, because the job was stopped above.
  RestartCalculation(false, 1.0);
  return changed;
}

bool CZephonDoc::CanToggleEdges() const {
  const engine::IterDataBase* grid = Grid();
  return !grid->VirtualScreen() && grid->GetAntialias() == 1;
}

void CZephonDoc::OnToggleEdges() {
  // A stale shortcut may ask while the grid cannot show edges.
  if (!CanToggleEdges()) return;
  StopCalculation();
  // A picture opened from a file saved without its cells is complete with no
  // cell to paint from. Painted from them it would turn black; the cells are
  // calculated again instead, over the picture shown and at the limit it was
  // made with (a reset would drop the limit back to the formula's start).
  const bool withoutCells = Grid()->IsFinished() && !Grid()->HasFirstCell();
  overlaysAllowed_ = false;
  Grid()->ToggleEdges(withoutCells ? nullptr : displayBitmap_, hooks_->Sink());
  overlaysAllowed_ = true;
  // Leaves the grid unfinished again; while it counted as complete, the restart below would start
  // nothing.
  if (withoutCells) Grid()->Clear();
  // Saved with the document, and not on the undo path: toggled back, the
  // document is as saved again.
  UpdateModifiedFlag();
  RestartCalculation(true, 1.0);
}

void CZephonDoc::OnColoursChanged(const engine::ColourMapParams& mapping) {
  StopCalculation();
  const bool changed = Grid()->SetColourMapping(mapping, displayBitmap_);
  if (changed) NoteUnsavedChange();
  // An unfinished picture goes on calculating even if the mapping is the same, because its job was
  // stopped above. A finished one needs a repaint only when its colours changed.
  if (!Grid()->IsFinished()) {
    RestartCalculation(true, 1.0);
  } else if (changed) {
    hooks_->RepaintFirstView();
  }
}

void CZephonDoc::TogglePause() {
  // Changed first, because RestartCalculation reads it. Until it is cleared, restarts asked for by
  // other changes start no job either.
  paused_ = !paused_;
  if (paused_) {
    StopCalculation();
  } else {
    RestartCalculation(true, 1.0);
  }
}

// ---------------------------------------------------------------------------
// Undo and redo

bool CZephonDoc::CanUndo() const {
  return location_.CanUndo();
}
bool CZephonDoc::CanRedo() const {
  return location_.CanRedo();
}

std::string CZephonDoc::UndoLabel() const {
  const char* label = location_.UndoLabel();
  // A null label becomes empty text, since a std::string must not be built from a null pointer.
  return label ? label : "";
}

std::string CZephonDoc::RedoLabel() const {
  const char* label = location_.RedoLabel();
  return label ? label : "";
}

void CZephonDoc::ShowRestoredStep() {
  // The restored location shares no cells with the picture shown.
  UpdatePrecision(true);
  Grid()->Clear();
  if (displayBitmap_->IsValid()) displayBitmap_->Clear();
  hooks_->UpdateAllViews();
  RestartCalculation(false, 1.0);
  PostRefreshToolWindows();
  NoticeRestoredSeed();
}

void CZephonDoc::OnEditUndo() {
  // A stale shortcut may still ask after the last step is gone.
  if (!CanUndo()) return;
  // The workers read the location through the job, so they must stop before the step replaces it.
  StopCalculation();
  location_.StepBack();
  ShowRestoredStep();
}

void CZephonDoc::OnEditRedo() {
  if (!CanRedo()) return;
  StopCalculation();
  location_.StepForward();
  ShowRestoredStep();
}

}  // namespace app
