// Fuzz entry point for custom zoom scripts: any bytes must read without a
// fault, and what reads must be a path the export can walk: the frame count
// an int, every frame's level a number, and no more frames than the count.
// The first byte picks the frames per second (1..100), as the export dialog
// limits them.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "player/CustomZoomScript.h"

using namespace player;

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int framesPerSecond = size > 0 ? 1 + data[0] % 100 : 15;
  const std::string_view text =
      size > 0 ? std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1)
               : std::string_view();
  CustomZoomScript script;
  int frameCount = 0;
  std::string report;
  // The reader's own size limit applies, as to a script file.
  const bool ok = script.Load(text, &frameCount, framesPerSecond, "fuzz.kvz.config", &report);
  Check(report.rfind(text.size() > kMaxScriptBytes ? "Couldn't read " : "Read ", 0) == 0);
  Check(!ok || !script.segments.empty());
  if (!ok) return 0;
  // A long path is the user's choice; a few thousand frames show it walks.
  CustomZoomPath path(script.segments, framesPerSecond, frameCount);
  CustomZoomFrame frame;
  int frames = 0;
  while (frames < 5000 && path.Next(&frame)) {
    ++frames;
    Check(frame.number == frames && !std::isnan(frame.zoom));
    CustomZoomLogLine(frame);
  }
  Check(frames <= std::max(frameCount, 0));
  return 0;
}
