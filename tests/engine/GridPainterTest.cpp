#include "engine/GridPainter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {
namespace {

using framework::Bitmap;
using framework::PixelRect;

constexpr int kCap = 400;

// A grid of 16-bit cells with its colour state; values are set directly.
struct TestGrid {
  TestGrid(int w, int h) : width(w), height(h), cells(size_t(w) * size_t(h), -1) {
    tables = std::make_unique<ColourTables>();
    tables->Rebuild(kCap, kCap);
  }
  void Set(int x, int y, int value, bool guessed = false) {
    cells[size_t(y) * size_t(width) + size_t(x)] = short(value << 1 | (guessed ? 1 : 0));
  }
  int Value(int x, int y) const { return cells[size_t(y) * size_t(width) + size_t(x)] >> 1; }
  PaintSource<short> Source() {
    PaintSource<short> s;
    s.cells = cells.data();
    s.width = width;
    s.height = height;
    s.threshold = uint32_t(~kCap);
    s.antialias = antialias;
    s.requestedMaximum = kCap;
    s.symmetryType = symmetryType;
    s.bitmapSymmetryRow = row;
    s.bitmapSymmetryColumn = column;
    s.edges = edges;
    return s;
  }
  GridPainter<short> Painter() { return GridPainter<short>(Source(), *tables); }

  int width, height;
  std::vector<short> cells;
  std::unique_ptr<ColourTables> tables;
  int antialias = 1;
  int symmetryType = 0, row = -1, column = -1;
  bool edges = false;
};

struct RecordingSink : ViewSink {
  void invalidate(const PixelRect& r, bool erase) override {
    rects.push_back(r);
    erased += erase ? 1 : 0;
  }
  void postCalculationDone() override {}
  void updateNow() override { ++updates; }
  std::vector<PixelRect> rects;
  int erased = 0;
  int updates = 0;
};

std::unique_ptr<Bitmap> MakeBitmap(int w, int h, int bytesPerPixel, uint8_t fill) {
  auto bitmap = std::make_unique<Bitmap>();
  EXPECT_TRUE(bitmap->Create(w, h, bytesPerPixel));
  for (int y = 0; y < h; ++y) std::memset(bitmap->GetRow(y), fill, size_t(w * bytesPerPixel));
  framework::ColourTableEntry table[256];
  for (int i = 0; i < 256; ++i) {
    table[i] = {uint8_t(i * 3 + 1), uint8_t(i * 5 + 2), uint8_t(i * 7 + 3), 0};
  }
  bitmap->SetColourTable(table, 256);
  return bitmap;
}

Colour PixelAt(Bitmap& bitmap, int x, int y) {
  uint8_t* p = bitmap.GetPixelAddress(x, y);
  if (bitmap.bytesPerPixel == 1) return *p;
  Colour c;
  std::memcpy(&c, p, 4);
  return c;
}

Colour TableColour(Bitmap& bitmap, int index) {
  Colour c;
  std::memcpy(&c, &bitmap.GetColourTable()[index], 4);
  return c;
}

// Counts, a guessed count, an inside point under the cap, one under a higher
// cap (no longer calculated), a count at the limit and cells not calculated.
void FillMixed(TestGrid& grid) {
  for (int y = 0; y < grid.height; ++y) {
    for (int x = 0; x < grid.width; ++x) {
      switch ((x + 3 * y) % 6) {
        case 0:
          grid.Set(x, y, x * 7 + y);
          break;
        case 1:
          grid.Set(x, y, 250 + x, true);
          break;
        case 2:
          grid.Set(x, y, ~kCap);
          break;
        case 3:
          grid.Set(x, y, ~600);
          break;
        case 4:
          grid.Set(x, y, kCap);
          break;
        default:
          break;  // -1
      }
    }
  }
}

TEST(GridPainter, GridSizedStepOnePaintsByDoneAndCalculated) {
  TestGrid grid(12, 7);
  FillMixed(grid);
  for (const int bpp : {1, 4}) {
    for (const bool done : {true, false}) {
      auto bitmap = MakeBitmap(12, 7, bpp, 0x55);
      grid.Painter().PaintRect({0, 0, 12, 7}, 1, bitmap.get(), nullptr, done);
      for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 12; ++x) {
          const int v = grid.Value(x, y);
          const bool calculated = uint32_t(v) <= uint32_t(~kCap);
          const int index = grid.tables->IndexOf(v);
          Colour expected = bpp == 1 ? 0x55 : 0x55555555;
          if (bpp == 1 && (done || calculated)) expected = Colour(index);
          if (bpp == 4 && calculated) expected = TableColour(*bitmap, index);
          EXPECT_EQ(PixelAt(*bitmap, x, y), expected)
              << "bpp " << bpp << " done " << done << " at " << x << "," << y;
        }
      }
    }
  }
}

TEST(GridPainter, CoarseStepsFillSquaresClippedToTheBlock) {
  TestGrid grid(10, 10);
  grid.Set(2, 1, 5);
  grid.Set(6, 1, 9);
  grid.Set(2, 5, 13);  // (6, 5) stays not calculated
  for (const bool done : {true, false}) {
    auto bitmap = MakeBitmap(10, 10, 1, 0x55);
    grid.Painter().PaintRect({2, 1, 8, 7}, 4, bitmap.get(), nullptr, done);
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 10; ++x) {
        Colour expected = 0x55;
        if (x >= 2 && x < 8 && y >= 1 && y < 7) {
          const int v = grid.Value(x < 6 ? 2 : 6, y < 5 ? 1 : 5);
          if (done || v != -1) expected = Colour(grid.tables->IndexOf(v));
        }
        EXPECT_EQ(PixelAt(*bitmap, x, y), expected) << done << " at " << x << "," << y;
      }
    }
  }
}

// A coarse block painted after a finer one has shown cells covers them:
// only then does the finished picture need painting whole again. With
// guessing a finer block waits for the coarser blocks around it, so its
// paint cannot be covered; one painted before guessing went on still can.
TEST(GridPainter, PaintOrderTellsACoarseBlockOverFinerCells) {
  const struct {
    std::vector<int> steps;  // blocks painted one after another
    bool coarseOverFine;
    std::vector<bool> coverable = {};  // each block's, all when empty
  } cases[] = {{{8, 8, 4, 2, 1, 1}, false},
               {{8, 2, 4}, true},
               {{4, 1, 2}, true},
               {{1, 1}, false},
               {{2, 2, 1}, false},
               {{8, 2, 4}, false, {false, false, false}},
               {{8, 2, 4}, true, {true, true, false}}};
  TestGrid grid(16, 16);
  FillMixed(grid);
  PaintOrder order;
  for (const auto& c : cases) {
    order.Reset();
    auto source = grid.Source();
    source.order = &order;
    auto bitmap = MakeBitmap(16, 16, 4, 0);
    for (size_t i = 0; i < c.steps.size(); ++i) {
      source.coverable = c.coverable.empty() || c.coverable[i];
      GridPainter<short>(source, *grid.tables)
          .PaintRect({0, 0, 16, 8}, c.steps[i], bitmap.get(), nullptr, true);
    }
    EXPECT_EQ(order.CoarseOverFine(), c.coarseOverFine) << c.steps.size() << " blocks";
  }
}

TEST(GridPainter, AntialiasingAveragesColoursAndCoverage) {
  TestGrid grid(4, 2);
  grid.antialias = 2;
  grid.Set(0, 0, 10);
  grid.Set(1, 0, ~kCap);
  grid.Set(0, 1, 20);
  grid.Set(1, 1, ~kCap);
  for (int x = 2; x < 4; ++x) {
    for (int y = 0; y < 2; ++y) grid.Set(x, y, 30);
  }
  auto bitmap = MakeBitmap(2, 1, 4, 0);
  grid.Painter().PaintRect({0, 0, 4, 2}, 1, bitmap.get(), nullptr, true);
  const Colour* colours =
      grid.tables->TrueColourTable(reinterpret_cast<const Colour*>(bitmap->GetColourTable()));
  const Colour first[4] = {colours[10], colours[~kCap], colours[20], colours[~kCap]};
  Colour expected = 128u << 24;  // (2 x 255 + 2) / 4
  for (int shift = 0; shift < 24; shift += 8) {
    int sum = 0;
    for (const Colour c : first) sum += int(c >> shift & 255);
    expected |= Colour((sum + 2) / 4) << shift;
  }
  EXPECT_EQ(PixelAt(*bitmap, 0, 0), expected);
  EXPECT_EQ(PixelAt(*bitmap, 1, 0), 255u << 24 | (colours[30] & 0xffffff));
}

TEST(GridPainter, ScaledBitmapsGetOneRectanglePerCell) {
  TestGrid grid(3, 2);
  FillMixed(grid);
  for (const int bpp : {1, 4}) {
    auto bitmap = MakeBitmap(6, 5, bpp, 0);
    grid.Painter().PaintRect({0, 0, 3, 2}, 1, bitmap.get(), nullptr, true);
    const Colour* palette = reinterpret_cast<const Colour*>(bitmap->GetColourTable());
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 6; ++x) {
        // Cell (x / 2, y * 2 / 5): the band of row 0 is bitmap rows 0..1.
        const int v = grid.Value(x / 2, y < 2 ? 0 : 1);
        const Colour expected =
            bpp == 1 ? Colour(grid.tables->IndexOf(v)) : grid.tables->ColourOf(v, palette);
        EXPECT_EQ(PixelAt(*bitmap, x, y), expected) << bpp << " at " << x << "," << y;
      }
    }
  }
}

// A grid symmetric about row 4 and column 5, painted block by block over the
// calculated part only, looks exactly like the whole grid painted plainly.
TEST(GridPainter, MirroringCompletesSymmetricPictures) {
  constexpr int kW = 11, kH = 9, kRow = 4, kColumn = 5;
  TestGrid grid(kW, kH);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const int dx = std::abs(x - kColumn), dy = std::abs(y - kRow);
      grid.Set(x, y, (dx * 5 + dy * 3) % 7 == 0 ? ~kCap : dx * 13 + dy * 29);
    }
  }
  for (const int bpp : {1, 4}) {
    auto plain = MakeBitmap(kW, kH, bpp, 0);
    grid.Painter().PaintRect({0, 0, kW, kH}, 1, plain.get(), nullptr, true);
    // Type, calculated columns and rows.
    const struct {
      int type;
      int right;
      int bottom;
    } cases[] = {
        {1, kW, kRow + 1}, {2, kColumn + 1, kH}, {3, kColumn + 1, kRow + 1}, {4, kW, kRow + 1}};
    for (const auto& c : cases) {
      grid.symmetryType = c.type;
      grid.row = c.type == 2 ? -1 : kRow;
      grid.column = c.type == 1 ? -1 : kColumn;
      auto bitmap = MakeBitmap(kW, kH, bpp, 0);
      RecordingSink sink;
      for (int y = 0; y < c.bottom; y += 2) {
        grid.Painter().PaintRect({0, y, c.right, std::min(y + 2, c.bottom)}, 1, bitmap.get(), &sink,
                                 true);
      }
      for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
          ASSERT_EQ(PixelAt(*bitmap, x, y), PixelAt(*plain, x, y))
              << "type " << c.type << " bpp " << bpp << " at " << x << "," << y;
        }
      }
      // Every pixel that changed lies in an invalidated rectangle.
      std::vector<bool> covered(size_t(kW * kH));
      for (const PixelRect& r : sink.rects) {
        for (int y = r.top; y < r.bottom; ++y) {
          for (int x = r.left; x < r.right; ++x) covered[size_t(y * kW + x)] = true;
        }
      }
      EXPECT_EQ(std::count(covered.begin(), covered.end(), false), 0) << "type " << c.type;
    }
  }
}

// Point symmetry with full-width strips: strips overlap their images, and
// several workers paint them at once; the picture still comes out whole.
TEST(GridPainterConcurrent, OverlappingImagesAgree) {
  constexpr int kW = 64, kH = 48;
  TestGrid grid(kW, kH);
  grid.symmetryType = 4;
  grid.row = kH / 2;
  grid.column = kW / 2;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const int mx = 2 * grid.column - x, my = 2 * grid.row - y;
      const bool mirrored = mx >= 0 && mx < kW && my >= 0 && my < kH;
      const int a = mirrored ? std::min(x * kH + y, mx * kH + my) : x * kH + y;
      grid.Set(x, y, a % 300);
    }
  }
  auto plain = MakeBitmap(kW, kH, 4, 0);
  TestGrid flat(kW, kH);
  flat.cells = grid.cells;
  flat.Painter().PaintRect({0, 0, kW, kH}, 1, plain.get(), nullptr, true);
  auto bitmap = MakeBitmap(kW, kH, 4, 0);
  // The view reads the pixels as a whole, holding the paint lock.
  std::atomic<bool> painting{true};
  std::thread view([&] {
    uint64_t sum = 0;
    while (painting.load()) {
      std::unique_lock lock(grid.tables->paintLock);
      for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) sum += PixelAt(*bitmap, x, y);
      }
    }
    EXPECT_GE(sum, 0u);
  });
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t) {
    workers.emplace_back([&, t] {
      for (int y = t; y < kH; y += 4) {
        grid.Painter().PaintRect({0, y, kW, y + 1}, 1, bitmap.get(), nullptr, true);
      }
    });
  }
  for (std::thread& w : workers) w.join();
  painting = false;
  view.join();
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) ASSERT_EQ(PixelAt(*bitmap, x, y), PixelAt(*plain, x, y));
  }
}

// Edges: flat and guessed escape cells show the edge fill, inside cells and
// boundaries their own colour; the border compares with its neighbour line.
TEST(GridPainter, EdgesShowOnlyBoundaries) {
  TestGrid grid(6, 5);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 6; ++x) grid.Set(x, y, x < 3 ? 7 : ~kCap);
  }
  grid.Set(4, 2, 9, true);  // guessed among inside cells
  grid.edges = true;
  auto bitmap = MakeBitmap(6, 5, 1, 0);
  grid.Painter().PaintAll(bitmap.get(), false);
  // The border columns are painted last and compare with their neighbour
  // column, so inside corners are flat too.
  const int s = grid.tables->IndexOf(7), e = kEdgeFillIndex, i = kInteriorIndex;
  const int expected[5][6] = {{e, e, s, i, e, e},
                              {e, e, s, i, i, i},
                              {e, e, s, i, e, i},
                              {e, e, s, i, i, i},
                              {e, e, s, i, e, e}};
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 6; ++x) {
      EXPECT_EQ(int(PixelAt(*bitmap, x, y)), expected[y][x]) << x << "," << y;
    }
  }
}

// The dissolve reaches every inner cell: switching on gives the Edges
// picture, switching off the plain one, over about 15 refreshes.
TEST(GridPainter, EdgesDissolveVisitsEveryCell) {
  for (const auto& [w, h] : {std::pair{18, 11}, std::pair{37, 23}, std::pair{3, 3}}) {
    TestGrid grid(w, h);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) grid.Set(x, y, (x / 4 + y / 3) % 3, (x * y) % 5 == 1);
    }
    auto plain = MakeBitmap(w, h, 1, 0);
    grid.Painter().PaintRect({0, 0, w, h}, 1, plain.get(), nullptr, true);
    grid.edges = true;
    auto edges = MakeBitmap(w, h, 1, 0);
    grid.Painter().PaintAll(edges.get(), false);

    auto bitmap = MakeBitmap(w, h, 1, 0);
    grid.Painter().PaintRect({0, 0, w, h}, 1, bitmap.get(), nullptr, true);
    RecordingSink sink;
    grid.Painter().PaintEdges(bitmap.get(), &sink, true);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) ASSERT_EQ(PixelAt(*bitmap, x, y), PixelAt(*edges, x, y));
    }
    // About 15 refreshes (fewer when columns of the walk fall outside).
    EXPECT_GE(sink.updates, std::min(10, (w - 2) * (h - 2)));
    EXPECT_LE(sink.updates, 16);
    EXPECT_EQ(sink.erased, sink.updates + 1);
    grid.Painter().PaintEdges(bitmap.get(), nullptr, false);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) ASSERT_EQ(PixelAt(*bitmap, x, y), PixelAt(*plain, x, y));
    }
  }
}

}  // namespace
}  // namespace engine
