// The two program-wide windows that frame the making of a zoom movie: the
// dialog that chooses the movie's file (and, in advanced mode, its start
// zoom), which owns the movie's writer, and the meter shown modally while the
// movie renders. One instance lives for the program's run; views reach it
// through Instance().
#pragma once

#include <QDialog>
#include <string>

#include "app/tools/AnimMeter.h"
#include "app/tools/ZoomDialog.h"

class QWidget;

namespace app {

class CZephonDoc;
class CZephonView;
class DoneAction;

class ZoomMovieWindows {
 public:
  // Reads "ZoomSettings" and becomes the program's instance.
  ZoomMovieWindows();
  // Writes "ZoomSettings".
  ~ZoomMovieWindows();
  ZoomMovieWindows(const ZoomMovieWindows&) = delete;
  ZoomMovieWindows& operator=(const ZoomMovieWindows&) = delete;

  // Null until one is built.
  static ZoomMovieWindows* Instance();

  // The movie's action for the file the user chose, or null when the user
  // cancelled.
  DoneAction* ChooseMovie(QWidget* owner, const std::string& documentPath, int highestStartZoom);
  // Runs the meter modally until EndMeter or the user's Stop.
  void RunMeter(CZephonView* view, CZephonDoc* doc, DoneAction* action);
  void EndMeter();

  ZoomDialog dialog;
  AnimMeter meter;
};

}  // namespace app
