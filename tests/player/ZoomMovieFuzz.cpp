// Fuzz entry point for the zoom-movie reader, with the player's own limits:
// any bytes must load without a fault or an endless loop, into no more memory
// than their data can stand for, and what loads must be a movie the renderer
// can rely on: keyframes of one size and depth, one anchor each, anchors
// within reach. The renderer then draws it, both ways, at positions in and
// far beyond the movie, without a fault; position 0 is always a frame.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "framework/MemIOFile.h"
#include "player/TweenRenderer.h"
#include "player/ZoomMovie.h"

using namespace player;

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  framework::MemIOFile file(data, size);
  ZoomMovie movie;
  std::string message;
  if (movie.ReadHeader(&file, &message) != ZoomMovie::kDone) {
    Check(movie.frameCount == 0 && movie.Keyframes().empty());
    return 0;
  }
  while (movie.loadedCount < movie.frameCount &&
         movie.ReadNextFrame(&file, &message) == ZoomMovie::kDone) {
  }
  movie.WriteBackInnerPixels();

  Check(movie.loadedCount <= movie.frameCount);
  // Each keyframe's pixels within the best ratio of its decoder (JPEG's) and
  // a little over, however much its headers claim.
  Check(movie.HeldBytes() <=
        kMaxJpegExpansion * size + uint64_t(movie.loadedCount) * (kJpegExpansionSlack + 4096));
  Check(movie.Keyframes().size() == size_t(movie.loadedCount));
  Check(movie.Anchors().size() == size_t(movie.loadedCount));
  if (movie.loadedCount == 0) return 0;
  const NoGdiBitmap& first = *movie.Keyframe(0);
  Check(movie.Anchors()[0] == FrameAnchor{});
  for (int i = 0; i < movie.loadedCount; ++i) {
    const NoGdiBitmap& frame = *movie.Keyframe(i);
    Check(frame.IsValid() && frame.width == first.width && frame.height == first.height &&
          frame.bytesPerPixel == first.bytesPerPixel);
    const FrameAnchor& a = movie.Anchors()[size_t(i)];
    for (const int32_t x : {a.outerX, a.innerX}) Check(x >= -frame.width && x <= 2 * frame.width);
    for (const int32_t y : {a.outerY, a.innerY}) Check(y >= -frame.height && y <= 2 * frame.height);
  }
  for (const bool bilinear : {true, false}) {
    RenderSettings settings;
    settings.softwareBilinear2 = bilinear;
    TweenRenderer renderer(settings);
    renderer.outputWidth = 23;
    renderer.outputHeight = 17;
    // Position 0 fills the output with the first keyframe.
    Check(renderer.DrawFrame(movie.Keyframes(), movie.Anchors(), 0, movie.loadedCount, 7));
    const double last = movie.loadedCount - 1;
    for (const double position :
         {0.0, 0.4, last * 0.5 + 0.3, last, last + 2.5, -1.5, last + 1025.5, 1e6, -1e300, 1e300}) {
      renderer.DrawFrame(movie.Keyframes(), movie.Anchors(), position, movie.loadedCount, 7);
    }
  }
  return 0;
}
