// The program-wide movie windows: for zoom movies the dialog that chooses
// the movie's file (and, in advanced mode, its start zoom), which owns the
// movie's writer, and the meter shown modally while the movie renders; for
// iteration movies their window with its AVI writer. It also runs a zoom
// movie in a view: each picture the view completes meanwhile becomes a
// frame. One instance lives for the program's run; the views' commands
// reach it through Instance().
#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "app/ViewNotices.h"
#include "app/tools/AnimMeter.h"
#include "app/tools/IterMovie.h"
#include "app/tools/ZoomDialog.h"

class QWidget;

namespace app {
class CZephonDoc;
class ExploredView;
}  // namespace app

namespace app::tools {

class DoneAction;

class MovieWindows : public NoticeListener {
 public:
  // Reads "ZoomSettings" and becomes the program's instance.
  MovieWindows();
  // Writes "ZoomSettings".
  ~MovieWindows();
  MovieWindows(const MovieWindows&) = delete;
  MovieWindows& operator=(const MovieWindows&) = delete;

  // Null until one is built.
  static MovieWindows* Instance();

  // The movie's action for the file the user chose, or null when the user
  // cancelled.
  DoneAction* ChooseMovie(QWidget* owner, const std::string& documentPath, int highestStartZoom);
  // Runs the meter modally until EndMeter or the user's Stop.
  void RunMeter(ExploredView* view, CZephonDoc* doc, DoneAction* action);
  void EndMeter();

  // "Make &Zoom Movie...": whether it may start in the view now; then the
  // whole movie, with its meter, each frame's zoom animated in the view.
  bool CanMakeZoomMovie(ExploredView& view) const;
  void MakeZoomMovie(ExploredView& view);
  // Whether a zoom movie is being made in the view.
  bool MakingMovieIn(const ExploredView* view) const { return view && view == movieView_; }
  // The movie being made, from its Start to its Finish; null otherwise.
  DoneAction* MovieAction() const { return doneAction_; }
  // Told when a movie's frame is complete, before the movie takes it.
  void SetMovieFrameHook(std::function<void()> hook) { movieFrameHook_ = std::move(hook); }

  // "Make &Iteration Movie...": only for a complete picture with its cells,
  // while no zoom movie is made and the automatic explorer is closed.
  bool CanMakeIterationMovie(ExploredView& view) const;
  void MakeIterationMovie(ExploredView& view);

  // While a zoom movie is made: the view's completed pictures.
  void OnNotice(const ViewNotice& notice) override;

  ZoomDialog dialog;
  AnimMeter meter;
  IterMovie iterMovie;

 private:
  void MovieFrameDone(CZephonDoc& doc);
  void EndMovie();

  ExploredView* movieView_ = nullptr;
  DoneAction* doneAction_ = nullptr;
  std::function<void()> movieFrameHook_;
};

}  // namespace app::tools
