// What the automatic explorer does, apart from its window: the names under
// which it saves its finds, when a step saves and when it zooms in, and the
// start, stop and timer rules around the steps. The document and view it
// works on are reached through ExploreTarget, so the rules run without a
// calculation.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace app::tools {

inline constexpr int kMinZoomAmount = 1;
inline constexpr int kMaxZoomAmount = 6;
inline constexpr int kMinFindNumber = 0;
inline constexpr int kMaxFindNumber = 99999;
inline constexpr int kMinSavePoint = 3;
inline constexpr int kMaxSavePoint = 7200;

// A base name taken apart around the number of its file name: "/f/find0123.kv"
// is "/f/find", width 4, number 123.
struct FindName {
  // Everything before the digits that end the file name's stem.
  std::string stem;
  // Digits printed at least: those the name had, or 4 without any.
  int width = 4;
  // Their value, saturated to 0..99999; none without digits.
  std::optional<int> number;
};

// The extension is from the last "." of the file name (after the last "/")
// or its end; the digits counted are those just before it.
FindName SplitFindName(std::string_view baseName);
// stem, the number padded with zeros to the width, then ".kv".
std::string FindFileName(const FindName& name, int number);
// The number after it, 0 after 99999.
int NextFindNumber(int number);
// 0 when nothing has that name; EEXIST when something (a file, a folder, a
// link that may point nowhere) has it; otherwise the system's error number
// that says why it cannot be told (the name is too long, a folder on the way
// may not be searched): a find is saved only where the answer is 0.
int FindNameState(const std::string& path);

// The explorer's state; the settings are kept in range by their readers.
struct ExploreState {
  std::string baseName;
  bool running = false;
  bool autosave = false;
  int zoomAmount = 1;
  int findNumber = 0;
  int savePoint = 30;
  // The bound view finished a picture since the last timer tick.
  bool stepRequested = false;
  // Why the last step could not look for a free name (kNameUnusable).
  int nameError = 0;
};

// The bound document and view, as a step uses them.
class ExploreTarget {
 public:
  virtual ~ExploreTarget() = default;
  virtual double ZoomCount() const = 0;
  // A place worth zooming into, in the view's pixels; none when there is none.
  virtual std::optional<std::pair<int, int>> InterestingPixel() = 0;
  // Zooms in by the factor about that pixel, which stays where it is, and
  // calculates anew.
  virtual void ZoomIn(int x, int y, double factor) = 0;
  // Saves the document to a path that is free; false when it failed (the
  // document said why).
  virtual bool Save(const std::string& path) = 0;
  // Zooms out by the whole zoom count about the centre and calculates anew.
  virtual void ReturnToStart() = 0;
};

enum class StepResult {
  kZoomed,
  kSaved,
  // These stop the explorer.
  kSaveFailed,
  kNoFreeName,    // every number of the name's form is taken
  kNameUnusable,  // whether a name is free cannot be told (nameError says why)
  kNoPlace,       // nothing interesting to zoom into
};

// One step: with autosave on and the document at least as deep as the save
// point, the find is saved under the next free number of the base name and
// the document returns to its start; otherwise it zooms in by 2^zoom amount
// about the interesting place. The base name and find number move on with
// each find.
StepResult ExploreStep(ExploreState& state, ExploreTarget& target);

// "&Start" / "&Stop": true when a step is to run at once.
bool ToggleRunning(ExploreState& state);

// The timer's tick: takes a pending request and says whether a step runs.
// While paused (a poster being drawn from the document) the request waits.
bool TakeStepRequest(ExploreState& state, bool paused);

// The view's point for a grid cell: the grid and the bitmap may differ in
// size (antialiasing, a virtual screen).
std::pair<int, int> CellToPixel(int cellX, int cellY, int gridWidth, int gridHeight,
                                int bitmapWidth, int bitmapHeight);

}  // namespace app::tools
