// Painting a finished 1920 x 1080 grid into the display bitmap, true colour
// and 8-bit, beside a plain loop that looks every cell up in the same tables
// and stores it: the painter's cost over the bare lookup.
#include <cstring>
#include <vector>

#include "BenchGrid.h"
#include "engine/ColourTables.h"
#include "engine/GridPainter.h"
#include "framework/Bitmap.h"
#include "support/PeerComparison.h"

namespace {

using namespace engine;

// Times GridPainter against a hand-written table lookup, at 1 and 4 bytes per pixel. Both
// benchmarks take the same lazily built scene from TheScene before their timed loops start, so
// building the cells, tables and bitmaps is not measured. They overwrite the same two bitmaps in
// turn and leave the cells alone in the plain loop, and main registers them under matching
// suffixes for the reporter to pair.
struct Scene {
  Scene() : cells(benchgrid::DefaultViewCells()) {
    tables.Rebuild(benchgrid::kCap, benchgrid::kCap);
    for (const int bpp : {1, 4}) {
      framework::Bitmap& b = bpp == 1 ? bitmap8 : bitmap32;
      b.Create(benchgrid::kWidth, benchgrid::kHeight, bpp);
      framework::ColourTableEntry table[256];
      for (int i = 0; i < 256; ++i) table[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 3), 0};
      b.SetColourTable(table, 256);
    }
    // Has to follow the loop, which gives bitmap32 its 256 colours; the plain 32-bit loop reads
    // this copy.
    std::memcpy(palette, bitmap32.GetColourTable(), sizeof palette);
  }
  std::vector<int16_t> cells;
  ColourTables tables;
  framework::Bitmap bitmap8, bitmap32;
  Colour palette[256];
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

void Painter(benchmark::State& state, int bpp) {
  Scene& s = TheScene();
  PaintSource<short> source;
  source.cells = s.cells.data();
  source.width = benchgrid::kWidth;
  source.height = benchgrid::kHeight;
  // ~400 as unsigned is 4294966895, the same 32 bits as -401, the value an inside cell holds after
  // its shift.
  source.threshold = ~uint32_t(benchgrid::kCap);
  source.requestedMaximum = benchgrid::kCap;
  framework::Bitmap& bitmap = bpp == 1 ? s.bitmap8 : s.bitmap32;
  for (auto _ : state) {
    // The painter is constructed in every iteration, so its set-up is part of the measured time.
    GridPainter<short>(source, s.tables)
        .PaintRect({0, 0, benchgrid::kWidth, benchgrid::kHeight}, 1, &bitmap, nullptr, true);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t(s.cells.size()));
}

// The bare lookup: index table by value, then the colour of the index.
void PlainLookup(benchmark::State& state, int bpp) {
  Scene& s = TheScene();
  const uint8_t* table = s.tables.ByteTable();
  framework::Bitmap& bitmap = bpp == 1 ? s.bitmap8 : s.bitmap32;
  for (auto _ : state) {
    for (int y = 0; y < benchgrid::kHeight; ++y) {
      const int16_t* cells = s.cells.data() + size_t(y) * benchgrid::kWidth;
      uint8_t* row = bitmap.GetRow(y);
      if (bpp == 1) {
        // The shift drops the low bit: a cell of 14 gives index 7, an inside cell of -802 gives
        // -401, so the table pointer has to accept negative indices.
        for (int x = 0; x < benchgrid::kWidth; ++x) row[x] = table[cells[x] >> 1];
      } else {
        auto* out = reinterpret_cast<uint32_t*>(row);
        for (int x = 0; x < benchgrid::kWidth; ++x) out[x] = s.palette[table[cells[x] >> 1]];
      }
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t(s.cells.size()));
}

}  // namespace

int main(int argc, char** argv) {
  for (const int bpp : {4, 1}) {
    const std::string suffix = "/1920x1080/" + std::to_string(bpp * 8) + "bit";
    bench::Add("plain_lookup" + suffix, PlainLookup, bpp);
    bench::Add("PaintRect" + suffix, Painter, bpp);
  }
  bench::PeerRatioReporter reporter({{"PaintRect", "plain_lookup"}}, "vs_plain");
  return bench::RunComparison(argc, argv, reporter);
}
