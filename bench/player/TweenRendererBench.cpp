// One bilinear tween frame at 1280 x 960 from 640 x 480 keyframes, every
// layer the position needs (up to three here, blended by their size), on one
// core. Each iteration draws the frames at positions 2, 2.25, 2.5 and 2.75 of
// a ten-keyframe zoom; "frame_time" is the time of one frame (frames per
// second are its inverse; the target is 60 at least).
//   DrawFrame/24bit, DrawFrame/8bit   the renderer, 24-bit or 8-bit keyframes
// beside
//   SwsBilinear/...   one bilinear scale of one keyframe to 1280 x 960 by
//                     libswscale: the cost of a single layer
//   Reference/...     the tests' scalar reference renderer (doubles, per pixel)
// vs_peer is the row's time over the row printed above it. Run pinned:
//   taskset -c 5 build/bench/player_tween_renderer_bench
#include <cmath>

#include "BenchMovies.h"
#include "ReferenceRenderer.h"
#include "player/TweenRenderer.h"
#include "support/PeerComparison.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace {

constexpr int kOutputWidth = 1280, kOutputHeight = 960;
constexpr int kKeyframes = 10;
constexpr double kPositions[] = {2.0, 2.25, 2.5, 2.75};
constexpr int kFramesPerIteration = int(std::size(kPositions));

benchmark::Counter FrameTime() {
  return benchmark::Counter(kFramesPerIteration, benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}

const player::KeyframeStore& Keyframes(int bytes) {
  static const player::KeyframeStore eight = bench::ZoomKeyframes(kKeyframes, 1);
  static const player::KeyframeStore full = bench::ZoomKeyframes(kKeyframes, 3);
  return bytes == 1 ? eight : full;
}

void DrawFrame(benchmark::State& state, int bytes) {
  const player::KeyframeStore& keyframes = Keyframes(bytes);
  const std::vector<player::FrameAnchor> anchors = bench::CentredAnchors(kKeyframes);
  player::RenderSettings settings;
  player::TweenRenderer renderer(settings);
  renderer.outputWidth = kOutputWidth;
  renderer.outputHeight = kOutputHeight;
  for (auto _ : state) {
    for (const double position : kPositions) {
      renderer.DrawFrame(keyframes, anchors, position, kKeyframes, 0);
    }
    benchmark::DoNotOptimize(renderer.Output().GetRow(0));
  }
  state.counters["frame_time"] = FrameTime();
}

void Reference(benchmark::State& state, int bytes) {
  const player::KeyframeStore& keyframes = Keyframes(bytes);
  std::vector<player::NoGdiBitmap*> pointers;
  for (const auto& k : keyframes) pointers.push_back(k.get());
  const std::vector<player::FrameAnchor> anchors = bench::CentredAnchors(kKeyframes);
  std::vector<uint8_t> out(size_t(kOutputWidth) * kOutputHeight * 4);
  for (auto _ : state) {
    for (const double position : kPositions) {
      player::reference::DrawBilinear(pointers, anchors, position, kOutputWidth, kOutputHeight, 0,
                                      false, &out);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["frame_time"] = FrameTime();
}

void SwsBilinear(benchmark::State& state, int bytes) {
  player::NoGdiBitmap& keyframe = *Keyframes(bytes)[2];
  SwsContext* context =
      sws_getContext(bench::kKeyframeWidth, bench::kKeyframeHeight,
                     bytes == 1 ? AV_PIX_FMT_PAL8 : AV_PIX_FMT_BGR24, kOutputWidth, kOutputHeight,
                     AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
  std::vector<uint8_t> out(size_t(kOutputWidth) * kOutputHeight * 4);
  uint32_t palette[256];
  for (int i = 0; i < 256; ++i) {
    const framework::ColourTableEntry& e = keyframe.GetColourTable()[i];
    palette[i] = 0xff000000u | uint32_t(e.red) << 16 | uint32_t(e.green) << 8 | e.blue;
  }
  const uint8_t* source[4] = {keyframe.GetRow(0),
                              bytes == 1 ? reinterpret_cast<uint8_t*>(palette) : nullptr};
  const int sourceStride[4] = {keyframe.stride, 0};
  uint8_t* target[4] = {out.data()};
  const int targetStride[4] = {kOutputWidth * 4};
  for (auto _ : state) {
    for (int frame = 0; frame < kFramesPerIteration; ++frame) {
      sws_scale(context, source, sourceStride, 0, bench::kKeyframeHeight, target, targetStride);
    }
    benchmark::DoNotOptimize(out.data());
  }
  sws_freeContext(context);
  state.counters["frame_time"] = FrameTime();
}

}  // namespace

int main(int argc, char** argv) {
  for (const int bytes : {3, 1}) {
    const std::string args = bytes == 1 ? "/8bit" : "/24bit";
    bench::Add("SwsBilinear" + args, SwsBilinear, bytes)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    bench::Add("DrawFrame" + args, DrawFrame, bytes)->Unit(benchmark::kMillisecond)->UseRealTime();
    bench::Add("Reference" + args, Reference, bytes)->Unit(benchmark::kMillisecond)->UseRealTime();
  }
  bench::PeerRatioReporter reporter({{"DrawFrame", "SwsBilinear"}, {"Reference", "DrawFrame"}},
                                    "vs_peer");
  return bench::RunComparison(argc, argv, reporter);
}
