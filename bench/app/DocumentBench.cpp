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
//                calculated until complete;
//   open_largest_picture, open_largest_grid
//                the dearest opens a file of a few hundred bytes can ask
//                for, beside open_kv: a run-length BMP claiming the largest
//                picture a document takes (8192 x 4096, its data ending at
//                once), and a ".kv" of a 64 x 48 picture whose iteration
//                chunk asks for the largest grid, a virtual screen of 5792 x
//                5792 32-bit cells;
//   open_refused a run-length BMP claiming 32767 x 32767, refused;
//   first_touch  the peer of those three: 128 MB of fresh memory written once,
//                what the largest grid of 32-bit cells costs at least (on
//                machines whose page faults are dear it is most of an open).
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
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DocumentSink.h"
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
using bench::HookedDocument;
using bench::Now;

namespace {

constexpr int kWorkers = 2;
constexpr int kLimit = 1000;
constexpr double kZoomCount = 8;
constexpr int kZoomWidth = 1024, kZoomHeight = 768;
constexpr int kOpenWidth = 1920, kOpenHeight = 1080;
// Nothing here should take this long; a picture that never completes ends
// the row with an error instead of hanging the run.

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
  const engine::IterDataBase* grid = doc.Grid();
  std::vector<int> values;
  values.reserve(size_t(grid->Width()) * size_t(grid->Height()));
  for (int y = 0; y < grid->Height(); ++y) {
    for (int x = 0; x < grid->Width(); ++x) values.push_back(grid->CellValue(x, y));
  }
  return values;
}

// A run-length coded 8-bit BMP of any size whose data end the picture at
// once: a few hundred bytes.
bool WriteTinyBitmap(const std::string& path, uint32_t width, uint32_t height) {
  std::string bytes = "BM";
  const auto put = [&bytes](uint32_t value, int size) {
    for (int k = 0; k < size; ++k) bytes += char(value >> (8 * k));
  };
  const uint32_t offset = 14 + 40 + 1024;
  for (const uint32_t field : {offset + 2, 0u, offset, 40u, width, height}) put(field, 4);
  put(1, 2);
  put(8, 2);
  for (const uint32_t field : {1u, 2u, 2835u, 2835u, 256u, 0u}) put(field, 4);
  bytes.append(1024, '\0');
  bytes += std::string("\0\1", 2);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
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
  std::string largestPicture = folder / "picture.bmp", refusedPicture = folder / "refused.bmp";
  std::string largestGrid = folder / "grid.kv";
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
    if (!WriteTinyBitmap(largestPicture, 8192, 4096) ||
        !WriteTinyBitmap(refusedPicture, 32767, 32767)) {
      return false;
    }
    {
      // Saved without its cells: only the chunk's settings ask for the grid.
      CZephonDoc small;
      small.SetGridSize(64, 48);
      small.DisplayBitmap()->Create(64, 48, 1);
      engine::SetMaxIterationsAndRecolour(20000, small.DisplayBitmap(), small.Grid(), false);
      small.Grid()->SetVirtualScreen(true, 5792, 5792, 64, 48);
      small.Grid()->MarkComplete();
      if (!small.OnSaveDocument(largestGrid)) return false;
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

// An open that calculates nothing: how long the window waits for it.
void OpenOnly(benchmark::State& state, const std::string* path, bool opens) {
  int64_t cells = 0;
  for (auto _ : state) {
    HookedDocument opened;
    const double start = Now();
    const bool ok = opened.doc.OnOpenDocument(*path);
    const double seconds = Now() - start;
    if (ok != opens) {
      state.SkipWithError(opens ? "the file did not open" : "the file opened");
      return;
    }
    state.SetIterationTime(seconds);
    const engine::IterDataBase* grid = opened.doc.Grid();
    cells = int64_t(grid->Width()) * grid->Height();
    fixture->messages.shown.clear();
  }
  state.counters["grid_cells"] = double(cells);
}

void FirstTouch(benchmark::State& state) {
  constexpr size_t kBytes = size_t(engine::kMaxGridCells) * sizeof(int32_t);
  for (auto _ : state) {
    const double start = Now();
    std::unique_ptr<uint8_t[]> memory(new uint8_t[kBytes]);
    std::memset(memory.get(), 0xff, kBytes);
    benchmark::DoNotOptimize(memory.get());
    state.SetIterationTime(Now() - start);
  }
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
  const struct {
    const char* name;
    const std::string* path;
    bool opens;
  } opens[] = {{"open_largest_picture", &shared.largestPicture, true},
               {"open_largest_grid", &shared.largestGrid, true},
               {"open_refused", &shared.refusedPicture, false}};
  for (const auto& open : opens) {
    bench::Add(open.name, [open](benchmark::State& s) { OpenOnly(s, open.path, open.opens); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  bench::Add("first_touch", FirstTouch)->UseManualTime()->Unit(benchmark::kMillisecond);
  bench::PeerRatioReporter reporter({{"zoom_reuse", "zoom_fresh"},
                                     {"open_kv", "render_new"},
                                     {"open_largest_picture", "first_touch"},
                                     {"open_largest_grid", "first_touch"},
                                     {"open_refused", "first_touch"}},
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
