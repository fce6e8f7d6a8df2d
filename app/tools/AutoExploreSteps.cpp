/*
 * Decides what one explorer step does and how finds are numbered, without touching a window.
 * ExploreStep splits the base name, looks for a free number and saves, or else zooms in; it acts
 * on the document through ExploreTarget and records its progress in ExploreState. ToggleRunning
 * and TakeStepRequest guard when a step may run, and both use up a pending request.
 */
#include "app/tools/AutoExploreSteps.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>

namespace app::tools {

// A dot in a folder name is no extension: "/f/a.b/find12" has its last dot before the file name,
// so it splits into "/f/a.b/find", width 2 and number 12.
FindName SplitFindName(std::string_view baseName) {
  const size_t slash = baseName.rfind('/');
  const size_t fileStart = slash == std::string_view::npos ? 0 : slash + 1;
  const size_t dot = baseName.rfind('.');
  const size_t extension =
      dot != std::string_view::npos && dot >= fileStart ? dot : baseName.size();
  size_t digits = extension;
  while (digits > fileStart && baseName[digits - 1] >= '0' && baseName[digits - 1] <= '9') --digits;

  FindName name;
  name.stem = std::string(baseName.substr(0, digits));
  if (digits == extension) return name;
  name.width = int(std::min<size_t>(extension - digits, 1000));
  // A long run of digits stays within the numbers a find may have.
  int number = 0;
  // Limiting at each digit keeps the product below 1,000,000, so it cannot overflow.
  for (size_t i = digits; i < extension; ++i)
    number = std::min(number * 10 + (baseName[i] - '0'), kMaxFindNumber);
  name.number = number;
  return name;
}

std::string FindFileName(const FindName& name, int number) {
  std::string digits = std::to_string(number);
  // Only pads, never cuts: width 2 gives "07" for 7 but "100" for 100.
  if (int(digits.size()) < name.width) digits.insert(0, size_t(name.width) - digits.size(), '0');
  return name.stem + digits + ".kv";
}

int NextFindNumber(int number) {
  return number >= kMaxFindNumber ? kMinFindNumber : number + 1;
}

int FindNameState(const std::string& path) {
  struct stat info;
  // A link is taken even when it points nowhere: saving there would create
  // the file it names.
  if (::lstat(path.c_str(), &info) == 0) return EEXIST;
  // A missing folder also gives ENOENT, so a name in it counts as free.
  return errno == ENOENT ? 0 : errno;
}

StepResult ExploreStep(ExploreState& state, ExploreTarget& target) {
  if (state.autosave && target.ZoomCount() >= state.savePoint) {
    const FindName name = SplitFindName(state.baseName);
    // A number in the base name wins over state.findNumber, which serves only names without
    // digits.
    int number = std::clamp(name.number.value_or(state.findNumber), kMinFindNumber, kMaxFindNumber);
    std::string path = FindFileName(name, number);
    // Earlier finds, and whatever else has such a name, stay. A name that
    // cannot be looked up fails the same way for every number: the search
    // ends at the first.
    for (int tried = 1;; ++tried) {
      const int found = FindNameState(path);
      if (found == 0) break;
      if (found != EEXIST) {
        state.running = false;
        state.nameError = found;
        return StepResult::kNameUnusable;
      }
      // True at the 100,000th taken name, when the wrapping search has tried every number once.
      if (tried > kMaxFindNumber - kMinFindNumber) {
        state.running = false;
        return StepResult::kNoFreeName;
      }
      number = NextFindNumber(number);
      path = FindFileName(name, number);
    }
    // Stored before saving, so after a failed save the name stays and the next start tries it
    // again.
    state.findNumber = number;
    state.baseName = path;
    if (!target.Save(path)) {
      state.running = false;
      return StepResult::kSaveFailed;
    }
    target.ReturnToStart();
    state.findNumber = NextFindNumber(number);
    state.baseName = FindFileName(name, state.findNumber);
    return StepResult::kSaved;
  }
  if (const auto pixel = target.InterestingPixel()) {
    // ldexp gives 2^zoomAmount: 1 doubles, 6 magnifies 64 times.
    target.ZoomIn(pixel->first, pixel->second, std::ldexp(1.0, state.zoomAmount));
    return StepResult::kZoomed;
  }
  state.running = false;
  return StepResult::kNoPlace;
}

bool ToggleRunning(ExploreState& state) {
  // Drops a completion from before the click, which would add a second step to the immediate one.
  state.stepRequested = false;
  state.running = !state.running;
  return state.running;
}

bool TakeStepRequest(ExploreState& state, bool paused) {
  if (!state.stepRequested || paused) return false;
  state.stepRequested = false;
  return state.running;
}

std::pair<int, int> CellToPixel(int cellX, int cellY, int gridWidth, int gridHeight,
                                int bitmapWidth, int bitmapHeight) {
  if (gridWidth <= 0 || gridHeight <= 0) return {0, 0};
  // The product is taken in 64 bits so it can't overflow: cell 300 of 1600 on an 800 pixel bitmap
  // gives 240000 / 1600 = 150.
  return {int(int64_t(bitmapWidth) * cellX / gridWidth),
          int(int64_t(bitmapHeight) * cellY / gridHeight)};
}

}  // namespace app::tools
