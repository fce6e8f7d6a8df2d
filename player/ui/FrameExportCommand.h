// "Save As &AVI or PNGs...": the export dialog, then the export run
// (player/FrameExport.h) with the main window and the display window behind
// its display target, the meter with "&Stop", and "&Play when finished".
// One lives as long as the program, so that the dialog keeps its settings
// and encoder until they are written at the end.
#pragma once

#include <memory>

#include "player/FrameExport.h"

namespace player::ui {

class CReelviewDlg;
class SaveFrames;

class FrameExportCommand {
 public:
  explicit FrameExportCommand(CReelviewDlg* dialog);
  ~FrameExportCommand();

  // The whole command: nothing while the display window is full screen.
  void Run();

  // The dialog, made at the first run.
  SaveFrames* Dialog() const { return saveFrames_.get(); }
  // What the last run did.
  const ExportResult& LastResult() const { return last_; }

 private:
  CReelviewDlg* dialog_;
  std::unique_ptr<SaveFrames> saveFrames_;
  ExportResult last_;
};

}  // namespace player::ui
