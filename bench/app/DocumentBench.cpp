// What a document's picture costs, headless (no widget), through the real
// calculation pool with 2 workers and the classic-set plug-in, limit 1000,
// the frame -0.743643887037151 + 0.131825904205330i at zoom count 8:
//   zoom_reuse   zoom in by 2 about the centre of a complete 1024x768 picture
//                the way the view does it (ZoomRect, then a restart keeping
//                the calculation time with fraction 0.25), until the new
//                picture is complete (the sink hears 0x501); beside
//   zoom_fresh   the same location change with the grid cleared, so that
//                every cell is computed again;
//   open_kv      opening a complete 1920x1080 ".kv" with its iteration data
//                (saved with "SaveIterationData" on, without which a complete
//                grid stores no cells) until its picture is in the display
//                bitmap, with nothing recalculated; beside
//   render_new   a new document of the same location at that size,
//                calculated until complete.
// Counters: computed (cells the formula gave in this run), guessed (cells
// guessed in this run), kept (cells the zoom kept, or the file restored) and
// diff_px (pixels that differ from the reference picture of that frame, the
// frame calculated from scratch; for open_kv also from what its restored cells
// paint). The zoom lets the limit follow the precision (1000 becomes 1050), so
// kept cells inside the set are computed again. zoom_reuse differs from the
// fresh frame in a few hundred pixels: a kept cell's point was computed from
// the old frame's corner and step, which round differently in doubles, and
// near the boundary the count follows the last bit. With two workers the
// guesses depend a little on timing, so the counts vary by a few dozen cells
// from run to run and render_new may differ from its reference in a pixel or
// two. vs_peer is our time over the peer's. After the rows, a line compares
// the grids that the two zoom rows left behind.
//
//   build/bench/app_document_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ScriptedUserMessages.h"
#include "TempFolder.h"
#include "TestSettingsStore.h"
#include "app/CZephonDoc.h"
#include "app/Palette.h"
#include "engine/CalcThreadPool.h"
#include "engine/IterDataBase.h"
#include "engine/PluginInfo.h"
#include "support/PeerComparison.h"

using namespace app;

namespace {

constexpr int kWorkers = 2;
constexpr int kLimit = 1000;
constexpr double kZoomCount = 8;
constexpr int kZoomWidth = 1024, kZoomHeight = 768;
constexpr int kOpenWidth = 1920, kOpenHeight = 1080;
// Nothing here should take this long; a picture that never completes ends
// the row with an error instead of hanging the run.
constexpr auto kPatience = std::chrono::seconds(120);

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Stands in for the view: takes 0x501 and lets the benchmark wait for it.
class DoneSink : public engine::ViewSink {
 public:
  void invalidate(const framework::PixelRect&, bool) override {}
  void postCalculationDone() override {
    std::lock_guard lock(mutex_);
    done_ = true;
    wake_.notify_all();
  }
  void updateNow() override {}

  void Forget() {
    std::lock_guard lock(mutex_);
    done_ = false;
  }
  // False when the picture did not complete in time.
  bool Wait() {
    std::unique_lock lock(mutex_);
    const bool done = wake_.wait_for(lock, kPatience, [this] { return done_; });
    done_ = false;
    return done;
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
};

class SinkHooks : public DocumentViewHooks {
 public:
  engine::ViewSink* Sink() override { return &sink; }
  DoneSink sink;
};

// A document that reports to its own sink; the hooks outlive the document.
struct HookedDocument {
  HookedDocument() { doc.SetViewHooks(&hooks); }
  SinkHooks hooks;
  CZephonDoc doc;
};

// The benchmark's frame at the given size and limit, not yet calculated.
void Shape(CZephonDoc& doc, int width, int height) {
  doc.SetGridSize(width, height);
  doc.DisplayBitmap()->Create(width, height, 1);
  engine::FixedNumber x, y;
  x.Parse("-0.743643887037151");
  y.Parse("0.131825904205330");
  doc.Location().SetCentre(x, y);
  doc.ChangeZoomCount(kZoomCount, true, true);
  engine::SetMaxIterationsAndRecolour(kLimit, doc.DisplayBitmap(), doc.Grid(), false);
}

struct Cells {
  int computed = 0, guessed = 0;
};

Cells Counts(CZephonDoc& doc) {
  double sum = 0;
  Cells cells;
  doc.Grid()->Statistics(&sum, &cells.computed, &cells.guessed);
  cells.computed -= cells.guessed;
  return cells;
}

std::vector<uint8_t> Pixels(framework::AbstractBitmap* bitmap) {
  std::vector<uint8_t> pixels;
  for (int y = 0; y < bitmap->height; ++y) {
    const uint8_t* row = bitmap->GetRow(y);
    pixels.insert(pixels.end(), row, row + bitmap->width * bitmap->bytesPerPixel);
  }
  return pixels;
}

int DifferentPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size()) return int(std::max(a.size(), b.size()));
  int count = 0;
  for (size_t i = 0; i < a.size(); ++i) count += a[i] != b[i];
  return count;
}

std::vector<int> CellValues(CZephonDoc& doc) {
  const auto* grid = static_cast<const engine::IterDataBase*>(doc.Grid());
  std::vector<int> values;
  values.reserve(size_t(grid->Width()) * size_t(grid->Height()));
  for (int y = 0; y < grid->Height(); ++y) {
    for (int x = 0; x < grid->Width(); ++x) values.push_back(grid->CellValue(x, y));
  }
  return values;
}

// The program's services, the complete pictures saved as ".kv" files, and
// what each row leaves behind for the comparisons at the end.
struct Fixture {
  // A complete grid keeps its cells in the file only with this setting on.
  TestSettingsStore settings{
      "KVREG 1\n[Software\\VarlowSoftware\\Kelvane\\ProjectSettings]\n"
      "\"SaveIterationData\"=\"true\"\n"};
  ScriptedUserMessages messages;
  Palette palette;
  engine::CalcThreadPool pool{kWorkers};
  TempFolder folder{"document-bench"};
  std::string zoomFile = folder / "zoom.kv", openFile = folder / "open.kv";
  std::vector<uint8_t> openPicture, zoomedPicture;
  std::vector<int> reuseCells, freshCells;

  // False when a reference picture could not be made.
  bool Prepare() {
    if (!pool.StartThreads()) return false;
    CZephonDoc::SetCalcPool(&pool);
    CZephonDoc::SetSharedPalette(&palette);
    struct Saved {
      const std::string& path;
      int width, height;
      std::vector<uint8_t>* picture;
    };
    for (const Saved& saved : {Saved{zoomFile, kZoomWidth, kZoomHeight, nullptr},
                               Saved{openFile, kOpenWidth, kOpenHeight, &openPicture}}) {
      HookedDocument made;
      Shape(made.doc, saved.width, saved.height);
      if (!made.doc.OnNewDocument() || !made.hooks.sink.Wait()) return false;
      if (saved.picture) *saved.picture = Pixels(made.doc.DisplayBitmap());
      if (!made.doc.OnSaveDocument(saved.path)) return false;
    }
    // The zoomed frame calculated from scratch: what both zoom rows must show.
    HookedDocument zoomed;
    Shape(zoomed.doc, kZoomWidth, kZoomHeight);
    zoomed.doc.ZoomRect(kZoomWidth / 2, kZoomHeight / 2, kZoomWidth / 2, kZoomHeight / 2, 2.0,
                        true);
    if (!zoomed.doc.OnNewDocument() || !zoomed.hooks.sink.Wait()) return false;
    zoomedPicture = Pixels(zoomed.doc.DisplayBitmap());
    return messages.shown.empty();
  }

  ~Fixture() {
    CZephonDoc::SetCalcPool(nullptr);
    CZephonDoc::SetSharedPalette(nullptr);
  }
};

Fixture* fixture = nullptr;

void Zoom(benchmark::State& state, bool reuse) {
  Cells made, kept;
  int different = 0;
  for (auto _ : state) {
    HookedDocument base;
    if (!base.doc.OnOpenDocument(fixture->zoomFile) || !base.doc.Grid()->IsComplete()) {
      state.SkipWithError("the complete picture did not open");
      return;
    }
    CZephonDoc& doc = base.doc;
    base.hooks.sink.Forget();
    const double start = Now();
    doc.StopCalculation();
    doc.ZoomRect(kZoomWidth / 2, kZoomHeight / 2, kZoomWidth / 2, kZoomHeight / 2, 2.0, true);
    if (!reuse) doc.Grid()->Clear();
    const double zoomed = Now();
    kept = Counts(doc);
    const double restart = Now();
    doc.RestartCalculation(reuse, reuse ? 0.25 : 1.0);
    if (!base.hooks.sink.Wait()) {
      state.SkipWithError("the zoomed picture did not complete");
      return;
    }
    state.SetIterationTime(zoomed - start + Now() - restart);
    const Cells after = Counts(doc);
    made = {after.computed - kept.computed, after.guessed - kept.guessed};
    different = DifferentPixels(Pixels(doc.DisplayBitmap()), fixture->zoomedPicture);
    (reuse ? fixture->reuseCells : fixture->freshCells) = CellValues(doc);
  }
  state.counters["computed"] = made.computed;
  state.counters["guessed"] = made.guessed;
  state.counters["kept"] = kept.computed + kept.guessed;
  state.counters["diff_px"] = different;
}

void Open(benchmark::State& state) {
  int different = 0, computed = 0;
  for (auto _ : state) {
    HookedDocument opened;
    const double start = Now();
    const bool ok = opened.doc.OnOpenDocument(fixture->openFile);
    const double seconds = Now() - start;
    if (!ok || opened.doc.IsCalculating() || !opened.doc.Grid()->IsComplete()) {
      state.SkipWithError("the saved picture was calculated again");
      return;
    }
    state.SetIterationTime(seconds);
    const Cells cells = Counts(opened.doc);
    computed = cells.computed + cells.guessed;
    // The picture must be the reference and what the stored cells paint.
    framework::Bitmap painted;
    painted.Create(kOpenWidth, kOpenHeight, 1);
    opened.doc.Grid()->PaintRect({0, 0, kOpenWidth, kOpenHeight}, 1, &painted, nullptr, true);
    const std::vector<uint8_t> shown = Pixels(opened.doc.DisplayBitmap());
    different = std::max(DifferentPixels(shown, fixture->openPicture),
                         DifferentPixels(shown, Pixels(&painted)));
  }
  state.counters["computed"] = 0;
  state.counters["kept"] = computed;
  state.counters["diff_px"] = different;
}

void Render(benchmark::State& state) {
  Cells made;
  int different = 0;
  for (auto _ : state) {
    HookedDocument fresh;
    Shape(fresh.doc, kOpenWidth, kOpenHeight);
    fresh.hooks.sink.Forget();
    const double start = Now();
    if (!fresh.doc.OnNewDocument() || !fresh.hooks.sink.Wait()) {
      state.SkipWithError("the new picture did not complete");
      return;
    }
    state.SetIterationTime(Now() - start);
    made = Counts(fresh.doc);
    different = DifferentPixels(Pixels(fresh.doc.DisplayBitmap()), fixture->openPicture);
  }
  state.counters["computed"] = made.computed;
  state.counters["guessed"] = made.guessed;
  state.counters["kept"] = 0;
  state.counters["diff_px"] = different;
}

}  // namespace

int main(int argc, char** argv) {
  engine::SetPluginFolder(MANDELBROT_PLUGIN_FOLDER);
  Fixture shared;
  if (!shared.Prepare()) {
    std::fprintf(stderr, "could not calculate the reference pictures\n");
    return 1;
  }
  fixture = &shared;
  for (auto [name, reuse] : {std::pair{"zoom_reuse", true}, std::pair{"zoom_fresh", false}}) {
    bench::Add(name, [reuse](benchmark::State& s) { Zoom(s, reuse); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  bench::Add("open_kv", Open)->UseManualTime()->Unit(benchmark::kMillisecond);
  bench::Add("render_new", Render)->UseManualTime()->Unit(benchmark::kMillisecond);
  bench::PeerRatioReporter reporter({{"zoom_reuse", "zoom_fresh"}, {"open_kv", "render_new"}},
                                    "vs_peer");
  const int result = bench::RunComparison(argc, argv, reporter);
  if (!shared.reuseCells.empty() && !shared.freshCells.empty()) {
    int different = 0;
    for (size_t i = 0; i < shared.reuseCells.size(); ++i) {
      different += shared.reuseCells[i] != shared.freshCells[i];
    }
    std::printf("\ncells that differ between zoom_reuse and zoom_fresh: %d of %zu\n", different,
                shared.reuseCells.size());
  }
  fixture = nullptr;
  return result;
}
