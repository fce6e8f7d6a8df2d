// The program-wide movie windows: for zoom movies the dialog that chooses
// the movie's file (and, in advanced mode, its start zoom), which owns the
// movie's writer, and the meter shown modally while the movie renders; for
// iteration movies their window with its AVI writer. One instance lives for
// the program's run; views reach it through Instance().
#pragma once

#include <QDialog>
#include <string>

#include "app/tools/AnimMeter.h"
#include "app/tools/IterMovie.h"
#include "app/tools/ZoomDialog.h"

class QWidget;

namespace app {

class CZephonDoc;
class CZephonView;
class DoneAction;

class MovieWindows {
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
  void RunMeter(CZephonView* view, CZephonDoc* doc, DoneAction* action);
  void EndMeter();

  ZoomDialog dialog;
  AnimMeter meter;
  IterMovie iterMovie;
};

}  // namespace app
