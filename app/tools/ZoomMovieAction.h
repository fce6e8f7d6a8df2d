// The zoom-movie writer: the DoneAction a view runs while it makes a ".kvz"
// movie. Start writes the file's head with the document embedded and zooms
// the document out to the first frame; every completed picture is logged and
// kept, and the document zooms in by 2 about a point that drifts toward the
// centre the movie started from; Finish writes the last frame, puts the
// document back, records the render time and may start the player. The
// file's layout is player/ZoomMovieFormat.h's: encoding 4 for an 8-bit
// view, 7 for a true-colour one. The movie and its log are new versions of
// their files: a movie already there stays until the new one is complete,
// and stays when the new one fails, is stopped or its writer is killed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/MandBitmap.h"
#include "app/tools/DoneAction.h"
#include "engine/FixedNumber.h"
#include "framework/AbstractFile.h"
#include "framework/ReplacingFile.h"
#include "framework/Stopwatch.h"
#include "player/ZoomMovieFormat.h"

namespace app::tools {

inline constexpr int kZoomMovieNotRunning = -10000;

class ZoomMovieAction : public DoneAction {
 public:
  ZoomMovieAction();
  ~ZoomMovieAction() override;

  bool Start(MandBitmap& bitmap, CZephonDoc& doc, ExploredView* view) override;
  bool Step(MandBitmap& bitmap, CZephonDoc& doc, ExploredView* view) override;
  bool FrameDone(MandBitmap& bitmap, CZephonDoc& doc, const FrameStatistics& frame) override;
  void Finish(MandBitmap& bitmap, CZephonDoc& doc, ExploredView* view, double seconds) override;

  std::string Title() const override { return "Rendering zoom animation:"; }
  std::string ProgressText() const override;
  std::string FileName() const override { return moviePath; }
  double FractionDone() const override;
  double RenderSeconds() override { return renderClock_.GetElapsed(); }
  void PauseRenderClock(bool paused) override;

  // The outer and inner points of the next zoom from the present picture.
  void ComputeAnchor(framework::AbstractBitmap& bitmap, CZephonDoc& doc);

  // The file to write; set by the dialog before Start.
  std::string moviePath;
  // The zoom count of the first frame (0 unless the user chose another).
  std::function<int()> startZoom = [] { return 0; };
  // Seams: how the movie file is made, and the player started (true when
  // it was).
  std::function<std::unique_ptr<framework::ReplacingFile>(const std::string&)> openFile;
  std::function<bool(const std::string&)> launchPlayer;

  int lastFrame = 0;
  int startFrame = 0;
  int currentFrame = kZoomMovieNotRunning;
  int outerX = 0, outerY = 0;
  int innerX = 0, innerY = 0;
  player::FrameAnchorRecord anchor{};

 private:
  bool WriteFrame(framework::AbstractBitmap& frame, int index);
  bool WriteDeflatedFrame(framework::AbstractBitmap& frame,
                          const player::FrameAnchorRecord* record);
  void WriteLogLine(const FrameStatistics& frame);
  // Puts the movie and its log in place, or drops them; true when the movie
  // went in.
  bool Keep(bool keep);
  void Fail();

  MandBitmap heldFrame_;
  bool framePending_ = false;
  // From a successful Start to Finish: the document is zoomed out.
  bool running_ = false;
  // A frame or the head could not be written: the movie ends, the player
  // is not started on what was written.
  bool writeFailed_ = false;
  double lastLogTime_ = 0;
  engine::FixedNumber targetX_, targetY_;
  std::unique_ptr<framework::ReplacingFile> file_;
  std::unique_ptr<framework::ReplacingFile> log_;
  // A file was at the movie's path when it started: a stopped movie does
  // not take its place.
  bool replacing_ = false;
  int64_t secondsOffset_ = 0;
  framework::Stopwatch renderClock_;
};

// Starts the player beside the program with the movie (none when empty);
// without the player a message says that it is not installed. True when it
// started.
bool LaunchMoviePlayer(const std::string& moviePath);
// The same with the player in the folder given.
bool LaunchMoviePlayerIn(const std::string& folder, const std::string& moviePath);

// The movie log's line for a frame: "%4d, %1.4f, %1.0f, %ld, %ld, %s\n",
// whatever the locale.
std::string ZoomMovieLogLine(int frameNumber, double seconds, const FrameStatistics& frame);

}  // namespace app::tools
