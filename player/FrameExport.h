// The frame export's run: once the export dialog is confirmed, the player's
// position moves frame by frame (evenly through the keyframes, or along a
// custom zoom path with its log), each frame is drawn at the export's size
// and written to one AVI file or to numbered BMP or PNG files, while a meter
// counts the frames and offers "&Stop".
//
// The run drives the player through ExportDisplay, a small target the main
// dialog adapts, so the rules run and are tested without windows. It never
// writes over a file the user did not choose: files of the export that are
// already there are named in one question before anything is written, and
// No ends the export. A failed or stopped export says how many frames were
// written, no frame is left half written under its name, and an export that
// writes no frame replaces no file.
#pragma once

#include <string>

#include "framework/AbstractBitmap.h"
#include "framework/video/AviWriter.h"
#include "player/CustomZoomScript.h"
#include "player/ExportPlan.h"

namespace player {

// What the export does to the player; the main dialog and its display
// window stand behind it.
class ExportDisplay {
 public:
  enum class Events {
    kGoOn,
    kStopped,   // "&Stop" in the meter, or the meter closed
    kQuitting,  // the program is closing: the export ends without a word
  };

  virtual ~ExportDisplay() = default;
  // While on, a zoom level is drawn as it is (a custom path); off, through
  // the timeline with its in and out points.
  virtual void SetCustomZoom(bool on) = 0;
  // Draws the current position at width x height (0 x 0: the display's own
  // size), which gives the frame bitmap the export's size.
  virtual void DrawCurrentPosition(int width, int height) = 0;
  // Has OpenGL draw into the frame bitmap instead of the window; true, doing
  // nothing, while OpenGL is off. False when OpenGL turned itself off.
  virtual bool BeginOffscreen() = 0;
  virtual void EndOffscreen() = 0;
  // The bitmap frames are drawn into; null when there is none.
  virtual framework::AbstractBitmap* FrameBitmap() = 0;
  // Draws the zoom level at width x height into the frame bitmap (and the
  // window); false when nothing was drawn, so that the bitmap still holds
  // the frame before.
  virtual bool DrawZoom(double zoom, int width, int height) = 0;
  virtual void OpenMeter(const std::string& caption, const std::string& path, int total) = 0;
  virtual void UpdateMeter(int index) = 0;
  virtual void CloseMeter() = 0;
  // Runs the events that wait: the meter, painting, other windows.
  virtual Events HandleEvents() = 0;
  // Asks whether files in the export's way go; Return answers No.
  virtual bool AskYesNo(const std::string& question) = 0;
  virtual void ShowMessage(const std::string& text) = 0;
};

struct ExportJob {
  std::string path;  // with its extension; its folder is made (one level)
  SaveType type = SaveType::kInOnly;
  int framesPerZoom = 10;
  int framesPerSecond = 15;
  int width = 0;  // 0 in either: the display's own size
  int height = 0;
  int loadedCount = 0;
  // A custom path instead of the even march, with the script's frame count.
  const CustomZoomScript* custom = nullptr;
  int customFrameCount = 0;
  // The user chose path in a save dialog that asked before replacing it.
  bool pathConfirmed = false;
};

struct ExportResult {
  int framesWritten = 0;
  // The run got past its first frame: "&Play when finished" may act, on
  // playPath (the AVI file, or the first frame file of a series).
  bool produced = false;
  std::string playPath;
};

// The whole run. writer (null when there is none) keeps its encoder
// between exports; it is closed again at the end.
ExportResult RunFrameExport(const ExportJob& job, ExportDisplay& display,
                            framework::video::AviWriter* writer);

}  // namespace player
