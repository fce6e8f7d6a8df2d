// The OpenGL back end beside the software one: one 1280 x 960 frame from
// 640 x 480 24-bit keyframes, drawn at positions 2, 2.25, 2.5 and 2.75 of a
// ten-keyframe zoom per iteration, bilinear, smooth transitions on.
//   software/frame   the software compositor into its output bitmap; beside
//   opengl/frame     the same frames drawn by OpenGL into a framebuffer
//                    object, finished (glFinish), the textures cached
//   opengl_export/frame  as opengl/frame, each frame read back into a 24-bit
//                    bitmap, as the export does
//   opengl_upload/frame  as opengl/frame with the texture cache emptied before
//                    every frame: each frame uploads its keyframes again
// frame_time is the time of one frame; vs_peer the row's time over the
// software row's. It needs an X server with GLX. On Xvfb the OpenGL rows run
// on Mesa's software rasteriser (llvmpipe), a floor for any real GPU:
//   xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb
//     taskset -c 5 build/bench/player_opengl_bench
// (llvmpipe draws with threads of its own; taskset keeps them on that core.)
#include <QGuiApplication>
#include <cstdio>

#include "BenchMovies.h"
#include "OffscreenGl.h"
#include "framework/Bitmap.h"
#include "player/GlDisplay.h"
#include "player/TweenRenderer.h"
#include "support/PeerComparison.h"

namespace {

constexpr int kWidth = 1280, kHeight = 960;
constexpr int kKeyframes = 10;
constexpr double kPositions[] = {2.0, 2.25, 2.5, 2.75};

benchmark::Counter FrameTime() {
  return benchmark::Counter(
      int(std::size(kPositions)),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

struct Gl : OffscreenGl {
  QOpenGLFunctions_1_1* functions = nullptr;

  bool Make() {
    if (!gl || !Resize(kWidth, kHeight)) return false;
    functions = gl;
    std::printf("# OpenGL: %s, %s\n", functions->glGetString(GL_RENDERER),
                functions->glGetString(GL_VERSION));
    return true;
  }
};
Gl* gl = nullptr;

const player::KeyframeStore& Keyframes(bool redFirst) {
  static const player::KeyframeStore software = bench::ZoomKeyframes(kKeyframes, 3);
  static const player::KeyframeStore opengl = [] {
    player::KeyframeStore keyframes = bench::ZoomKeyframes(kKeyframes, 3);
    for (auto& keyframe : keyframes) keyframe->SwapRedBlue();
    return keyframes;
  }();
  return redFirst ? opengl : software;
}

void Software(benchmark::State& state) {
  const std::vector<player::FrameAnchor> anchors = bench::CentredAnchors(kKeyframes);
  player::TweenRenderer renderer(player::RenderSettings{});
  renderer.outputWidth = kWidth;
  renderer.outputHeight = kHeight;
  for (auto _ : state) {
    for (double position : kPositions) {
      renderer.DrawFrame(Keyframes(false), anchors, position, kKeyframes, 0);
    }
    benchmark::DoNotOptimize(renderer.Output().GetRow(0));
  }
  state.counters["frame_time"] = FrameTime();
}

enum class GlRow { kFrame, kExport, kUpload };

void OpenGL(benchmark::State& state, GlRow row) {
  const std::vector<player::FrameAnchor> anchors = bench::CentredAnchors(kKeyframes);
  player::RenderSettings settings;
  settings.useOpenGL = true;
  player::TweenRenderer renderer(settings);
  renderer.outputWidth = kWidth;
  renderer.outputHeight = kHeight;
  renderer.AttachOpenGL(gl->functions);
  framework::Bitmap target;
  for (auto _ : state) {
    for (double position : kPositions) {
      if (row == GlRow::kUpload) renderer.DeleteTextures();
      player::BeginGlFrame(gl->functions, bench::kKeyframeWidth, bench::kKeyframeHeight, kWidth,
                           kHeight, 0);
      renderer.DrawFrame(Keyframes(true), anchors, position, kKeyframes, 0);
      if (row == GlRow::kExport) {
        player::ReadGlFrame(gl->functions, kWidth, kHeight, &target);
      } else {
        gl->functions->glFinish();
      }
    }
  }
  renderer.DetachOpenGL();
  state.counters["frame_time"] = FrameTime();
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  Gl made;
  if (!made.Make()) {
    std::fprintf(stderr, "no OpenGL 1.1 context: run on an X server with GLX\n");
    return 1;
  }
  gl = &made;
  bench::Add("software/frame", Software)->Unit(benchmark::kMillisecond)->UseRealTime();
  bench::Add("opengl/frame", OpenGL, GlRow::kFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
  bench::Add("opengl_export/frame", OpenGL, GlRow::kExport)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  bench::Add("opengl_upload/frame", OpenGL, GlRow::kUpload)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  bench::PeerRatioReporter reporter(
      {{"opengl", "software"}, {"opengl_export", "software"}, {"opengl_upload", "software"}},
      "vs_peer");
  return bench::RunComparison(argc, argv, reporter);
}
