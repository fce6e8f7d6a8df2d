// What a poster costs: 4096 x 4096 pixels, 8 bits, of the frame
// -0.743643887037151 + 0.131825904205330i magnified 200 times (zoom count
// log2 200), limit 1000, with the classic-set plug-in, from a document whose
// grid is 1024 x 1024 (so every point is calculated afresh) and written to a
// file:
//   poster_all_cores  the poster's threads on every usable core; beside
//   poster_one_core   the same poster calculated by one thread;
//   view_render       the view's own render of the same area at 4096 x 4096
//                     through the calculation pool on every core (passes,
//                     guessing), until complete; beside poster_all_cores.
// vs_peer is our time over the peer's: for poster_all_cores the inverse of
// the speed-up, which should be at most 1 / (0.9 x cores). After the rows, a
// line gives the speed-up and the cores.
//
//   build/bench/app_poster_bench --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "DocumentSink.h"
#include "ScriptedUserMessages.h"
#include "TempFolder.h"
#include "TestSettingsStore.h"
#include "app/CZephonDoc.h"
#include "app/tools/PosterWriter.h"
#include "app/tools/Posters.h"
#include "engine/CalcThreadPool.h"
#include "engine/IterDataBase.h"
#include "engine/PluginInfo.h"
#include "framework/BitmapSaver.h"
#include "platform/Thread.h"
#include "support/PeerComparison.h"

using namespace app::tools;

using namespace app;
using bench::HookedDocument;
using bench::Now;

namespace {

constexpr int kPosterSide = 4096;
constexpr int kGridSide = 1024;
constexpr int kLimit = 1000;
constexpr auto kPatience = std::chrono::seconds(600);

void Shape(CZephonDoc& doc, int side) {
  doc.SetGridSize(side, side);
  doc.DisplayBitmap()->Create(side, side, 1);
  engine::FixedNumber x, y;
  x.Parse("-0.743643887037151");
  y.Parse("0.131825904205330");
  doc.Location().SetCentre(x, y);
  doc.ChangeZoomCount(std::log2(200.0), true, true);
  engine::SetMaxIterationsAndRecolour(kLimit, doc.DisplayBitmap(), doc.Grid(), false);
}

struct Fixture {
  TestSettingsStore settings;
  ScriptedUserMessages messages;
  TempFolder folder{"poster-bench"};
  engine::CalcThreadPool pool{platform::UsableProcessorCount()};
  HookedDocument source{kPatience};
};
Fixture* fixture = nullptr;

void Poster(benchmark::State& state, int threads) {
  const PosterSettings settings{kPosterSide, kPosterSide, false, false};
  uint64_t points = 0;
  for (auto _ : state) {
    PosterWriter writer(PosterSourceOf(fixture->source.doc, settings), settings, threads);
    framework::BMPSaver saver;
    saver.SetSize(kPosterSide, kPosterSide, 1);
    saver.SetColourTable(fixture->source.doc.DisplayBitmap()->GetColourTable(), 256);
    const std::string path = fixture->folder / "poster.bmp";
    const double start = Now();
    if (!saver.Open(path.c_str(), nullptr, 0, false) ||
        writer.Write(saver, [](int) { return true; }) != PosterWriter::Result::kComplete) {
      state.SkipWithError("the poster was not written");
      return;
    }
    state.SetIterationTime(Now() - start);
    points = writer.PointsCalculated();
  }
  state.counters["points"] = double(points);
}

void ViewRender(benchmark::State& state) {
  for (auto _ : state) {
    HookedDocument fresh{kPatience};
    Shape(fresh.doc, kPosterSide);
    const double start = Now();
    if (!fresh.doc.OnNewDocument() || !fresh.hooks.sink.Wait()) {
      state.SkipWithError("the picture did not complete");
      return;
    }
    state.SetIterationTime(Now() - start);
  }
  state.counters["points"] = double(kPosterSide) * kPosterSide;
}

}  // namespace

int main(int argc, char** argv) {
  engine::SetPluginFolder(MANDELBROT_PLUGIN_FOLDER);
  Fixture shared;
  shared.pool.StartThreads();
  CZephonDoc::SetCalcPool(&shared.pool);
  Shape(shared.source.doc, kGridSide);
  fixture = &shared;
  const int cores = platform::UsableProcessorCount();
  bench::Add("poster_all_cores", [cores](benchmark::State& s) { Poster(s, cores); })
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  bench::Add("poster_one_core", [](benchmark::State& s) { Poster(s, 1); })
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  bench::Add("view_render", ViewRender)->UseManualTime()->Unit(benchmark::kMillisecond);
  bench::PeerRatioReporter reporter(
      {{"poster_all_cores", "poster_one_core"}, {"view_render", "poster_all_cores"}}, "vs_peer");
  const int result = bench::RunComparison(argc, argv, reporter);
  std::printf("\n%d usable cores; a speed-up of at least %.1f meets 0.9 x cores\n", cores,
              0.9 * cores);
  CZephonDoc::SetCalcPool(nullptr);
  fixture = nullptr;
  return result;
}
