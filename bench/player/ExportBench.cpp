// The frame export at 1280 x 960 from 640 x 480 24-bit keyframes, software
// bilinear frames, 20 frames (zoom 2 to 3 of a ten-keyframe movie, 19 frames
// a zoom) per run, each row one whole run, on one core:
//   ours/render    drawing the 20 frames alone: our own render time
//   ours/png       the export run to 20 PNG files (libpng, its default
//                  compression and filters), drawing included; beside
//   ffmpeg/png     ffmpeg writing the same frames, given as raw frames, to
//                  20 PNG files: level 6 as libpng's default, the adaptive
//                  ("mixed") filter choice, one thread
//   ours/avi       the export run to one AVI file with the default encoder
//                  (msvideo1, a key frame every 45 frames); beside
//   ffmpeg/avi     ffmpeg encoding the same raw frames to AVI with that
//                  encoder and key-frame interval
// The target: ours/png and ours/avi no slower than their ffmpeg row plus
// ours/render. frame_time is the time of one frame (frames per second are
// its inverse); vs_peer our time over the peer's. Run by hand:
//   taskset -c 5 build/bench/player_export_bench
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "BenchMovies.h"
#include "TempFolder.h"
#include "framework/video/AviWriter.h"
#include "player/FrameExport.h"
#include "player/TweenRenderer.h"
#include "support/PeerComparison.h"

namespace {

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

constexpr int kWidth = 1280, kHeight = 960;
constexpr int kKeyframes = 10;
constexpr int kFrames = 20;
constexpr int kFramesPerZoom = 19;

struct Fixture {
  player::KeyframeStore keyframes = bench::ZoomKeyframes(kKeyframes, 3);
  std::vector<player::FrameAnchor> anchors = bench::CentredAnchors(kKeyframes);
  TempFolder folder{"export-bench"};
  std::string rawFrames = folder / "frames.raw";

  // The frames of the export as ffmpeg reads them: blue, green, red, unused.
  void WriteRawFrames() {
    player::TweenRenderer renderer(player::RenderSettings{});
    renderer.outputWidth = kWidth;
    renderer.outputHeight = kHeight;
    std::ofstream out(rawFrames, std::ios::binary);
    for (int i = 0; i < kFrames; ++i) {
      renderer.DrawFrame(keyframes, anchors, 2.0 + double(i) / kFramesPerZoom, kKeyframes, 0);
      for (int y = 0; y < kHeight; ++y) {
        out.write(reinterpret_cast<const char*>(renderer.Output().GetRow(y)), kWidth * 4);
      }
    }
  }
};
Fixture* fixture = nullptr;

// The export's display as the player is without windows: the software
// renderer at the export's size, the frames from zoom 2 on.
class BenchDisplay : public player::ExportDisplay {
 public:
  BenchDisplay() : renderer_(player::RenderSettings{}) {}
  void SetCustomZoom(bool) override {}
  void DrawCurrentPosition(int width, int height) override {
    renderer_.outputWidth = width;
    renderer_.outputHeight = height;
    DrawZoom(0, width, height);
  }
  bool BeginOffscreen() override { return true; }
  void EndOffscreen() override {}
  framework::AbstractBitmap* FrameBitmap() override { return &renderer_.Output(); }
  bool DrawZoom(double zoom, int, int) override {
    return renderer_.DrawFrame(fixture->keyframes, fixture->anchors, 2.0 + zoom, kKeyframes, 0);
  }
  void OpenMeter(const std::string&, const std::string&, int) override {}
  void UpdateMeter(int) override {}
  void CloseMeter() override {}
  Events HandleEvents() override { return Events::kGoOn; }
  bool AskYesNo(const std::string&) override { return true; }
  void ShowMessage(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }

 private:
  player::TweenRenderer renderer_;
};

void Finish(benchmark::State& state, double seconds) {
  state.SetIterationTime(seconds);
  state.counters["frame_time"] = benchmark::Counter(
      kFrames, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void OursRender(benchmark::State& state) {
  BenchDisplay display;
  for (auto _ : state) {
    const double start = Now();
    display.DrawCurrentPosition(kWidth, kHeight);
    for (int i = 0; i < kFrames; ++i) display.DrawZoom(double(i) / kFramesPerZoom, 0, 0);
    Finish(state, Now() - start);
  }
}

void OursExport(benchmark::State& state, const std::string& name) {
  // The plan of two keyframes at 19 frames a zoom: 20 frames, zoom 0 to 1,
  // which the display draws from zoom 2 on.
  player::ExportJob job;
  job.path = fixture->folder / name;
  job.loadedCount = 2;
  job.framesPerZoom = kFramesPerZoom;
  job.framesPerSecond = 15;
  job.width = kWidth;
  job.height = kHeight;
  job.pathConfirmed = true;
  framework::video::AviWriter writer;
  for (auto _ : state) {
    BenchDisplay display;
    const double start = Now();
    const player::ExportResult result = player::RunFrameExport(job, display, &writer);
    const double seconds = Now() - start;
    if (result.framesWritten != kFrames) {
      state.SkipWithError("the export did not write every frame");
      return;
    }
    Finish(state, seconds);
  }
}

void Ffmpeg(benchmark::State& state, const std::string& output) {
  const std::string command = "ffmpeg -v error -y -f rawvideo -pix_fmt bgr0 -s " +
                              std::to_string(kWidth) + "x" + std::to_string(kHeight) +
                              " -r 15 -i '" + fixture->rawFrames + "' " + output;
  for (auto _ : state) {
    const double start = Now();
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("ffmpeg failed");
      return;
    }
    Finish(state, Now() - start);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Fixture made;
  fixture = &made;
  made.WriteRawFrames();
  auto add = [](const std::string& name, auto function, auto... args) {
    bench::Add(name, function, args...)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  };
  add("ours/render", OursRender);
  add("ours/png", OursExport, std::string("ours.png"));
  add("ffmpeg/png", Ffmpeg,
      "-threads 1 -c:v png -pred mixed -compression_level 6 '" + (made.folder / "peer%06d.png") +
          "'");
  add("ours/avi", OursExport, std::string("ours.avi"));
  add("ffmpeg/avi", Ffmpeg,
      "-c:v " + framework::video::DefaultAviEncoder() + " -g " +
          std::to_string(framework::video::AviWriter::kKeyFrameInterval) + " '" +
          (made.folder / "peer.avi") + "'");
  bench::PeerRatioReporter reporter({{"ours", "ffmpeg"}}, "vs_peer");
  return bench::RunComparison(argc, argv, reporter);
}
