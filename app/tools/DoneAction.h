// What a view runs each time its calculation completes while it makes a
// movie: Start once, then after every completed picture FrameDone and, when
// that succeeded, Step towards the next frame; Finish when Step says the
// movie is complete, when a frame could not be written or when the user
// stopped it. User-interface thread only.
#pragma once

#include <string>

namespace app {
class CZephonDoc;
class ExploredView;
class MandBitmap;
}  // namespace app

namespace app::tools {

// What the calculation of one frame cost.
struct FrameStatistics {
  double seconds = 0;     // on the movie's render clock
  double iterations = 0;  // the sum of every cell's count
  long calculated = 0;
  long guessed = 0;
  std::string precision;  // the formula's precision text
};

class DoneAction {
 public:
  virtual ~DoneAction() = default;

  // The view may be null: the movie is then made without showing its zooms.
  // False after a message: the movie ends at once (Finish still runs).
  virtual bool Start(MandBitmap& bitmap, CZephonDoc& doc, ExploredView* view) = 0;
  // Prepares the next frame; false when the movie is complete.
  virtual bool Step(MandBitmap& bitmap, CZephonDoc& doc, ExploredView* view) = 0;
  // The picture in bitmap is complete; false when the movie cannot go on.
  virtual bool FrameDone(MandBitmap& bitmap, CZephonDoc& doc, const FrameStatistics& frame) = 0;
  virtual void Finish(MandBitmap& bitmap, CZephonDoc& doc, ExploredView* view, double seconds) = 0;

  virtual bool DeleteWhenDone() const { return false; }
  virtual std::string Title() const { return {}; }
  virtual std::string ProgressText() const { return {}; }
  virtual std::string FileName() const { return {}; }
  virtual double FractionDone() const { return 0.0; }

  // The movie's one render clock: the log, the file and the meter read it,
  // and pausing the calculation pauses it.
  virtual double RenderSeconds() { return 0.0; }
  virtual void PauseRenderClock(bool /*paused*/) {}
};

}  // namespace app::tools
