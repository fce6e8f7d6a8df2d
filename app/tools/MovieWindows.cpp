/*
 * Runs zoom movies and iteration movies for a view. A zoom movie is driven by notices:
 * MakeZoomMovie subscribes, starts the action and blocks in the meter, while each finished
 * calculation reaches MovieFrameDone, which hands over the frame and steps to the next.
 * doneAction_ and movieView_ are set while such a movie runs, and EndMovie clears them, whichever
 * side ends it. Iteration movies need none of this, as their dialog does the work modally.
 */
#include "app/tools/MovieWindows.h"

#include <QCoreApplication>
#include <QEvent>
#include <utility>

#include "app/AppEvents.h"
#include "app/CZephonDoc.h"
#include "app/Commands.h"
#include "app/ExploredView.h"
#include "app/MandBitmap.h"
#include "app/tools/DoneAction.h"
#include "app/tools/ProgramTools.h"
#include "engine/IterDataBase.h"

namespace app::tools {

namespace {

// User-interface thread only.
MovieWindows* instance = nullptr;

// repaint() draws before it returns, whereas update() would only queue the drawing.
void RepaintNow(ExploredView& view) {
  if (view.Widget().isVisible()) view.Widget().repaint();
}

}  // namespace

MovieWindows::MovieWindows() {
  instance = this;
}

MovieWindows::~MovieWindows() {
  Notices().Unsubscribe(this);
  // A newer object may have taken the place already, and its pointer must survive.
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
  // The action is a member of the dialog, so the pointer lives as long as this object does. Null
  // means that the user cancelled.
  return &dialog.action;
}

void MovieWindows::RunMeter(ExploredView* view, CZephonDoc* doc, DoneAction* action) {
  meter.Bind(view, doc ? &doc->Grids() : nullptr, action);
  meter.DoModal();
}

void MovieWindows::EndMeter() {
  if (meter.GetWindow()) meter.EndDialog(framework::ui::IDOK);
}

// ---------------------------------------------------------------------------
// Zoom movies

bool MovieWindows::CanMakeZoomMovie(ExploredView& view) const {
  const CZephonDoc* doc = view.GetDocument();
  // One zoom movie at a time: the state members hold a single action and view.
  return doc && !doneAction_ && doc->CanMakeZoomMovie();
}

void MovieWindows::MakeZoomMovie(ExploredView& view) {
  CZephonDoc* doc = view.GetDocument();
  // A stale shortcut may ask while the command is disabled.
  if (!CanMakeZoomMovie(view)) return;
  const int highestStartZoom = std::max(int(doc->Location().zoomCount) - 1, 0);
  DoneAction* action = ChooseMovie(&view.Widget(), doc->GetPathName(), highestStartZoom);
  if (!action) return;
  // Set before subscribing, since OnNotice compares against the view and needs the action.
  doneAction_ = action;
  movieView_ = &view;
  // After the listeners already there: the automatic explorer hears a
  // completion while the movie still takes it.
  Notices().Subscribe(this);
  doc->StopCalculation();
  if (!action->Start(view.DisplayBitmap(), *doc, &view)) {
    view.Widget().update();
    // Also finishes the action that failed to start and clears the state, so another movie can be
    // made.
    EndMovie();
    doc->RestartCalculation(false, 1.0);
    return;
  }
  RepaintNow(view);
  view.RefreshToolWindows();
  // The movie moves on only when a calculation completes, which a paused document would not bring
  // about.
  if (doc->IsPaused()) view.HandleCommand(+Cmd::kPause);
  if (doc->Grid()->IsComplete()) {
    // The picture there is the first frame: the view takes it as completed.
    QEvent done(kUwmCalculationDone);
    // sendEvent returns after the event has been handled, so the first frame may be done, and the
    // movie even over, before the next line. That is why doneAction_ is tested again below.
    QCoreApplication::sendEvent(&view.Widget(), &done);
  } else {
    doc->RestartCalculation(false, 1.0);
  }
  // The meter runs until the movie ends it, or the user stops the movie.
  if (doneAction_) RunMeter(&view, doc, action);
  doc->StopCalculation();
  // Still set when the meter ended before the movie did, as when the user stops it.
  if (doneAction_) EndMovie();
  doc->RestartCalculation(true, 1.0);
}

void MovieWindows::OnNotice(const ViewNotice& notice) {
  // The sender must be the view being filmed; other views' calculations do not advance the movie.
  if (notice.view != movieView_) return;
  if (notice.what == Notice::kCalculationDone) {
    if (CZephonDoc* doc = movieView_->GetDocument(); doc && doneAction_) MovieFrameDone(*doc);
  } else if (notice.what == Notice::kViewClosing) {
    EndMovie();
  }
}

void MovieWindows::MovieFrameDone(CZephonDoc& doc) {
  ExploredView& view = *movieView_;
  doc.StopCalculation();
  // Leaves the ending to MakeZoomMovie, which goes on once the meter has closed.
  if (meter.StopRequested()) return;
  engine::IterDataInterface* grid = doc.Grid();
  if (grid && !grid->IsComplete()) return;
  RepaintNow(view);
  FrameStatistics frame;
  frame.seconds = doneAction_->RenderSeconds();
  frame.precision = doc.GetCalculator().DescribePrecision(doc.Location());
  if (grid) {
    int calculated = 0, guessed = 0;
    grid->Statistics(&frame.iterations, &calculated, &guessed);
    frame.calculated = calculated;
    frame.guessed = guessed;
  }
  if (movieFrameHook_) movieFrameHook_();
  // The finished frame is handed over before Step prepares the next one; a false result from
  // either ends the movie.
  if (!doneAction_->FrameDone(view.DisplayBitmap(), doc, frame)) {
    EndMovie();
    return;
  }
  if (!doneAction_->Step(view.DisplayBitmap(), doc, &view)) EndMovie();
  // Uses the local reference because EndMovie has set movieView_ to null by now.
  view.RefreshToolWindows();
}

void MovieWindows::EndMovie() {
  // Both members are emptied first, so a nested call, or the check after the meter in
  // MakeZoomMovie, finds no movie and does not finish the action twice.
  DoneAction* action = std::exchange(doneAction_, nullptr);
  ExploredView* view = std::exchange(movieView_, nullptr);
  Notices().Unsubscribe(this);
  CZephonDoc* doc = view ? view->GetDocument() : nullptr;
  if (!action || !doc) return;
  EndMeter();
  action->Finish(view->DisplayBitmap(), *doc, view, action->RenderSeconds());
  // Deletion comes last, after Finish and RenderSeconds have used the action.
  if (action->DeleteWhenDone()) delete action;
}

// ---------------------------------------------------------------------------
// Iteration movies

bool MovieWindows::CanMakeIterationMovie(ExploredView& view) const {
  const CZephonDoc* doc = view.GetDocument();
  const ProgramTools* tools = ProgramTools::Instance();
  // The explorer would change the picture under the movie.
  if (!doc || doneAction_ || (tools && tools->ExplorerWindowOpen())) return false;
  const engine::IterDataBase* grid = doc->Grid();
  // A limit above 0 also keeps the dialog's top frame, which is one less, from going negative.
  return grid->FractionDone() == 1.0 && grid->HasFirstCell() && grid->EffectiveLimit() > 0;
}

void MovieWindows::MakeIterationMovie(ExploredView& view) {
  // A stale shortcut may ask while the command is disabled.
  if (!CanMakeIterationMovie(view)) return;
  CZephonDoc* doc = view.GetDocument();
  // The same dialog object serves each run, so its speed, acceleration, ping-pong choice and
  // encoder carry over, while the view, grids and path are bound anew.
  iterMovie.Bind(&view, &doc->Grids(), doc->GetPathName());
  iterMovie.DoModal();
}

}  // namespace app::tools
