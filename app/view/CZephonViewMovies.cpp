// The view's side of zoom movies: it runs the movie's action after each
// completed picture and shows the meter while the movie is made.
#include <utility>

#include "app/ToolWindows.h"
#include "app/tools/DoneAction.h"
#include "app/tools/MovieWindows.h"
#include "app/view/CZephonView.h"
#include "engine/IterDataBase.h"

namespace app {

void CZephonView::AnimateMovieZoom(int srcX, int srcY, int dstX, int dstY) {
  CZephonDoc* doc = GetDocument();
  {
    PreviewPainter dc(*this);
    AnimateZoom(
        displayBitmap_, dc.dc(), [this] { Present(); }, srcX, srcY, dstX, dstY, 2.0, true, false,
        doc ? &doc->Grid()->PaintLock() : nullptr);
  }
  EndPreview();
}

void CZephonView::MakeZoomMovie() {
  CZephonDoc* doc = GetDocument();
  MovieWindows* movies = MovieWindows::Instance();
  // A stale shortcut may ask while the command is disabled.
  if (!doc || !movies || doneAction_ || !doc->CanMakeZoomMovie()) return;
  const int highestStartZoom = std::max(int(doc->Location().zoomCount) - 1, 0);
  DoneAction* action = movies->ChooseMovie(this, doc->GetPathName(), highestStartZoom);
  if (!action) return;
  doneAction_ = action;
  StopCalculation();
  if (!action->Start(displayBitmap_, *doc, this)) {
    update();
    EndMovie();
    doc->RestartCalculation(false, 1.0);
    return;
  }
  RepaintNow();
  RefreshToolWindows();
  if (doc->IsPaused()) {
    doc->TogglePause();
    Tools().StatusSetPaused(false);
    ShowSizeOrPaused();
  }
  if (doc->Grid()->IsComplete()) {
    OnCalculationDone();
  } else {
    doc->RestartCalculation(false, 1.0);
  }
  // The meter runs until the movie ends it, or the user stops the movie.
  if (doneAction_) movies->RunMeter(this, doc, action);
  StopCalculation();
  if (doneAction_) EndMovie();
  doc->RestartCalculation(true, 1.0);
}

void CZephonView::MovieFrameDone(CZephonDoc& doc) {
  StopCalculation();
  const MovieWindows* movies = MovieWindows::Instance();
  if (movies && movies->meter.StopRequested()) return;
  engine::IterDataInterface* grid = doc.Grid();
  if (grid && !grid->IsComplete()) return;
  RepaintNow();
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
  if (!doneAction_->FrameDone(displayBitmap_, doc, frame)) {
    EndMovie();
    return;
  }
  if (!doneAction_->Step(displayBitmap_, doc, this)) EndMovie();
  RefreshToolWindows();
}

void CZephonView::EndMovie() {
  DoneAction* action = std::exchange(doneAction_, nullptr);
  CZephonDoc* doc = GetDocument();
  if (!action || !doc) return;
  if (MovieWindows* movies = MovieWindows::Instance()) movies->EndMeter();
  action->Finish(displayBitmap_, *doc, this, action->RenderSeconds());
  if (action->DeleteWhenDone()) delete action;
}

bool CZephonView::CanMakeIterationMovie() const {
  const CZephonDoc* doc = GetDocument();
  // The explorer would change the picture under the movie.
  if (!doc || !MovieWindows::Instance() || doneAction_ || Tools().AutoExplorerWindowOpen())
    return false;
  const engine::IterDataBase* grid = doc->Grid();
  return grid->FractionDone() == 1.0 && grid->HasFirstCell() && grid->EffectiveLimit() > 0;
}

void CZephonView::MakeIterationMovie() {
  // A stale shortcut may ask while the command is disabled.
  if (!CanMakeIterationMovie()) return;
  CZephonDoc* doc = GetDocument();
  IterMovie& movie = MovieWindows::Instance()->iterMovie;
  movie.Bind(this, &doc->Grids(), doc->GetPathName());
  movie.DoModal();
}

}  // namespace app
