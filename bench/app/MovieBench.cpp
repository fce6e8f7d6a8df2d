// Movies beside their peers, headless, through the real pool with 2 workers
// and the classic-set plug-in:
//   reuse/movie30  a 30-frame zoom movie of a 640x480 document, zoom counts 0
//                  to 29 toward -0.7453 + 0.1127i, written by ZoomMovieAction
//                  as the view drives it: each zoom by 2 keeps a quarter of
//                  the cells; beside
//   fresh/movie30  the same movie with every frame calculated from scratch
//                  (the grid cleared after each zoom), written the same way.
//   ours/avi       60 frames of a 640x480 8-bit picture written by AviWriter
//                  with the default encoder (msvideo1); beside
//   ffmpeg/avi     the ffmpeg command encoding the same frames, given as raw
//                  blue-green-red, with the same encoder.
// Counters: kept (cells the zooms kept over the whole movie), fps (frames
// written a second). vs_peer is our time over the peer's. The rows are long:
//   build/bench/app_movie_bench --benchmark_repetitions=3
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "DocumentSink.h"
#include "ScriptedUserMessages.h"
#include "TempFolder.h"
#include "TestSettingsStore.h"
#include "app/CZephonDoc.h"
#include "app/MandBitmap.h"
#include "app/Palette.h"
#include "app/tools/ZoomMovieAction.h"
#include "engine/CalcThreadPool.h"
#include "engine/IterDataBase.h"
#include "engine/PluginInfo.h"
#include "framework/Bitmap.h"
#include "framework/video/AviWriter.h"
#include "support/PeerComparison.h"

using namespace app::tools;

using namespace app;
using bench::Now;
using bench::SinkHooks;

namespace {

constexpr int kWorkers = 2;
constexpr int kWidth = 640, kHeight = 480;
constexpr double kDepth = 29.0;
constexpr int kAviFrames = 60;

struct Fixture {
  TestSettingsStore settings;
  ScriptedUserMessages messages;
  Palette palette;
  engine::CalcThreadPool pool{kWorkers};
  TempFolder folder{"movie-bench"};
  framework::Bitmap picture;
  std::string rawFrames = folder / "frames.raw";

  bool Prepare() {
    if (!pool.StartThreads()) return false;
    CZephonDoc::SetCalcPool(&pool);
    CZephonDoc::SetSharedPalette(&palette);
    if (!picture.Create(kWidth, kHeight, 1)) return false;
    picture.TestRender(-2.1, 1.1, 1.2, -1.2);
    // The frames as ffmpeg reads them: the picture's colours, shifted by one
    // palette entry a frame so that no two frames are alike.
    std::FILE* raw = std::fopen(rawFrames.c_str(), "wb");
    if (!raw) return false;
    const framework::ColourTableEntry* table = picture.GetColourTable();
    std::vector<uint8_t> row(size_t(kWidth) * 3);
    for (int k = 0; k < kAviFrames; ++k) {
      for (int y = 0; y < kHeight; ++y) {
        const uint8_t* pixels = picture.GetRow(y);
        for (int x = 0; x < kWidth; ++x) {
          const framework::ColourTableEntry& c = table[uint8_t(pixels[x] + k)];
          row[size_t(x) * 3] = c.blue;
          row[size_t(x) * 3 + 1] = c.green;
          row[size_t(x) * 3 + 2] = c.red;
        }
        std::fwrite(row.data(), 1, row.size(), raw);
      }
    }
    return std::fclose(raw) == 0;
  }
  ~Fixture() {
    CZephonDoc::SetCalcPool(nullptr);
    CZephonDoc::SetSharedPalette(nullptr);
  }
};

Fixture* fixture = nullptr;

void Movie(benchmark::State& state, bool reuse) {
  int64_t kept = 0;
  for (auto _ : state) {
    SinkHooks hooks;
    CZephonDoc doc;
    doc.SetViewHooks(&hooks);
    MandBitmap bitmap;
    bitmap.Create(kWidth, kHeight, 1);
    doc.SetDisplayBitmap(&bitmap);
    doc.SetGridSize(kWidth, kHeight);
    if (!doc.OnNewDocument() || !hooks.sink.Wait()) {
      state.SkipWithError("the first picture did not complete");
      return;
    }
    doc.StopCalculation();
    engine::FixedNumber x, y;
    x.FromDouble(-0.7453);
    y.FromDouble(0.1127);
    doc.SetCentre(x, y, true);
    doc.StopCalculation();
    doc.ChangeZoomCount(kDepth - doc.Location().zoomCount, true, true);
    doc.Grid()->Clear();
    doc.RestartCalculation(false, 1.0);
    if (!hooks.sink.Wait()) {
      state.SkipWithError("the deepest picture did not complete");
      return;
    }
    ZoomMovieAction action;
    action.moviePath = fixture->folder / (reuse ? "reuse.kvz" : "fresh.kvz");
    action.launchPlayer = [](const std::string&) { return true; };
    const double start = Now();
    doc.StopCalculation();
    if (!action.Start(bitmap, doc, nullptr)) {
      state.SkipWithError("the movie did not start");
      return;
    }
    kept = 0;
    for (;;) {
      doc.RestartCalculation(false, 1.0);
      if (!hooks.sink.Wait()) {
        state.SkipWithError("a frame did not complete");
        return;
      }
      doc.StopCalculation();
      FrameStatistics frame;
      frame.seconds = action.RenderSeconds();
      if (!action.FrameDone(bitmap, doc, frame) || !action.Step(bitmap, doc, nullptr)) break;
      double sum = 0;
      int calculated = 0, guessed = 0;
      doc.Grid()->Statistics(&sum, &calculated, &guessed);
      if (reuse) {
        kept += calculated;
      } else {
        doc.Grid()->Clear();
      }
    }
    action.Finish(bitmap, doc, nullptr, action.RenderSeconds());
    state.SetIterationTime(Now() - start);
    doc.StopCalculation();
  }
  state.counters["kept"] = double(kept);
}

void OursAvi(benchmark::State& state) {
  framework::Bitmap frame;
  frame.Create(kWidth, kHeight, 1);
  framework::ColourTableEntry table[256];
  double seconds = 1;
  for (auto _ : state) {
    const double start = Now();
    framework::video::AviWriter writer;
    if (!writer.Start(fixture->folder / "ours.avi", frame)) {
      state.SkipWithError("the AVI did not open");
      return;
    }
    for (int k = 0; k < kAviFrames; ++k) {
      // The same frames as the peer's: the table turned by k entries.
      const framework::ColourTableEntry* colours = fixture->picture.GetColourTable();
      for (int i = 0; i < 256; ++i) table[i] = colours[uint8_t(i + k)];
      fixture->picture.CopyTo(&frame);
      frame.SetColourTable(table, 256);
      if (!writer.WriteFrame(frame)) {
        state.SkipWithError("a frame was not written");
        return;
      }
    }
    writer.Close();
    seconds = Now() - start;
    state.SetIterationTime(seconds);
  }
  state.counters["fps"] = kAviFrames / seconds;
}

void FfmpegAvi(benchmark::State& state) {
  const std::string command = "ffmpeg -v error -y -f rawvideo -pix_fmt bgr24 -s " +
                              std::to_string(kWidth) + "x" + std::to_string(kHeight) +
                              " -r 15 -i '" + fixture->rawFrames + "' -c:v " +
                              framework::video::DefaultAviEncoder() + " '" +
                              std::string(fixture->folder / "peer.avi") + "'";
  double seconds = 1;
  for (auto _ : state) {
    const double start = Now();
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("ffmpeg failed");
      return;
    }
    seconds = Now() - start;
    state.SetIterationTime(seconds);
  }
  state.counters["fps"] = kAviFrames / seconds;
}

}  // namespace

int main(int argc, char** argv) {
  engine::SetPluginFolder(MANDELBROT_PLUGIN_FOLDER);
  Fixture made;
  if (!made.Prepare()) {
    std::fprintf(stderr, "the benchmark's fixture could not be made\n");
    return 1;
  }
  fixture = &made;
  bench::Add("reuse/movie30", Movie, true)
      ->UseManualTime()
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  bench::Add("fresh/movie30", Movie, false)
      ->UseManualTime()
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  bench::Add("ours/avi", OursAvi)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
  bench::Add("ffmpeg/avi", FfmpegAvi)
      ->UseManualTime()
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  bench::PeerRatioReporter reporter({{"reuse", "fresh"}, {"ours", "ffmpeg"}}, "vs_peer");
  return bench::RunComparison(argc, argv, reporter);
}
