// The iteration grid's storage: caps and limits, the cell-width switch, sizes,
// and the reuse of cells by zooms and scrolls, checked against a plain copy.
#include "engine/IterDataImp.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "TestSettingsStore.h"
#include "engine/IterDataHolder.h"
#include "engine/VariousSettings.h"

namespace engine {
namespace {

class IterDataStorage : public ::testing::Test {
 protected:
  // A holder with the default settings and a sized grid.
  IterDataInterface* Make(int startCount, int width, int height) {
    holder_.Create(startCount);
    holder_.Current()->Resize(width, height);
    return holder_.Current();
  }
  IterDataImp<short>* Short() { return holder_.ShortGrid(); }
  IterDataImp<int>* Int() { return holder_.IntGrid(); }
  template <class T>
  static std::vector<T> Snapshot(const IterDataImp<T>& g) {
    return std::vector<T>(g.Cells(), g.Cells() + size_t(g.Width()) * g.Height());
  }
  // Fills every cell with a distinct calculated count.
  static void FillDistinct(IterDataImp<short>* g) {
    for (int y = 0; y < g->Height(); ++y) {
      for (int x = 0; x < g->Width(); ++x) g->SetCell(x, y, (y * g->Width() + x) % 300);
    }
  }

  TestSettingsStore store_;
  IterDataHolder holder_;
};

TEST_F(IterDataStorage, SetMaxIterationsRoundsTheCapAndClampsTheLimit) {
  struct Case {
    int limit, requested, cap;
  };
  const Case cases[] = {{-5, 0, 50},           {49, 49, 50},
                        {50, 50, 100},         {174, 174, 175},
                        {274, 274, 275},       {275, 275, 400},
                        {400, 400, 400},       {401, 401, 600},
                        {15000, 15000, 15000}, {600000000, 500000000, 500000000}};
  for (const Case& c : cases) {
    holder_.Create(400);  // no size: the width never switches
    auto* g = static_cast<IterDataBase*>(SetMaxIterations(c.limit, holder_.Current()));
    EXPECT_EQ(g->RequestedMaximum(), c.requested) << c.limit;
    EXPECT_EQ(g->Cap(), c.cap) << c.limit;
    EXPECT_EQ(g->EffectiveLimit(), c.requested) << c.limit;
  }
}

TEST_F(IterDataStorage, WidthFollowsTheHighWaterCapBothWays) {
  IterDataInterface* g = Make(400, 640, 480);
  ASSERT_FALSE(g->IsInt());
  g->SetCell(3, 4, 200);
  g = SetMaxIterations(16000, g);  // cap 16000 still fits 16 bits
  EXPECT_FALSE(g->IsInt());
  EXPECT_TRUE(g->IsCellComputed(3, 4));

  g = SetMaxIterations(16001, g);
  ASSERT_TRUE(g->IsInt());
  EXPECT_EQ(holder_.Current(), g);
  EXPECT_EQ(Int()->Cap(), 16200);
  EXPECT_EQ(Int()->Width(), 640);
  EXPECT_EQ(Short()->Cells(), nullptr);
  for (int cell : Snapshot(*Int())) ASSERT_EQ(cell, -1);
  g->SetCell(1, 1, 16100);
  EXPECT_EQ(Int()->RawCell(1, 1), 16100 << 1);

  // The cells were stored under cap 16200: lowering the limit keeps them.
  g = SetMaxIterations(10000, g);
  EXPECT_TRUE(g->IsInt());
  EXPECT_EQ(Int()->RawCell(1, 1), 16100 << 1);
  g->ResetCells();
  g = SetMaxIterations(10000, g);
  EXPECT_FALSE(g->IsInt());
  EXPECT_EQ(holder_.Current(), g);
  EXPECT_EQ(Short()->Cap(), 10000);
  EXPECT_EQ(Short()->Width(), 640);
}

TEST_F(IterDataStorage, StartCountAbove16BitsNeverStoresTruncatedCells) {
  holder_.Create(20000);
  EXPECT_FALSE(holder_.Current()->IsInt());  // no size yet, nothing to switch
  ASSERT_TRUE(holder_.Current()->Resize(64, 48));
  IterDataInterface* g = holder_.Current();
  ASSERT_TRUE(g->IsInt());
  g->SetCell(5, 5, 19999);
  EXPECT_EQ(g->CellValue(5, 5), 19999);
  EXPECT_EQ(Short()->Cells(), nullptr);

  // A limit raised on a grid without size switches at its first Resize too.
  holder_.Create(400);
  SetMaxIterations(30000, holder_.Current());
  EXPECT_FALSE(holder_.Current()->IsInt());
  holder_.Current()->Resize(32, 32);
  EXPECT_TRUE(holder_.Current()->IsInt());
  EXPECT_EQ(holder_.IntGrid()->Cap(), 30000);
}

TEST_F(IterDataStorage, InsideCellsFollowTheCap) {
  IterDataInterface* g = Make(400, 16, 16);
  g->SetCell(2, 2, ~400);  // inside under cap 400
  g->SetCell(3, 3, 399);
  g = SetMaxIterations(275, g);
  EXPECT_TRUE(g->IsCellComputed(2, 2));
  g = SetMaxIterations(401, g);  // cap 600
  EXPECT_FALSE(g->IsCellComputed(2, 2));
  EXPECT_TRUE(g->IsCellComputed(3, 3));
  EXPECT_FALSE(g->IsCellComputed(4, 4));  // never calculated
  EXPECT_EQ(g->CellValue(3, 3), 399);
  g = SetMaxIterations(300, g);  // a count above the limit reads as -limit
  EXPECT_EQ(g->CellValue(3, 3), -300);
}

// The cells a zoom keeps, computed into a second buffer.
std::vector<short> ZoomedCopy(const std::vector<short>& old, int w, int h, int px, int py,
                              bool zoomIn) {
  std::vector<short> out(old.size(), -1);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int sx, sy;
      if (zoomIn) {
        if ((x - px) % 2 || (y - py) % 2) continue;
        sx = px + (x - px) / 2;
        sy = py + (y - py) / 2;
      } else {
        sx = 2 * x - px;
        sy = 2 * y - py;
      }
      if (sx >= 0 && sy >= 0 && sx < w && sy < h) out[y * w + x] = old[sy * w + sx];
    }
  }
  return out;
}

TEST_F(IterDataStorage, ZoomReuseKeepsExactlyTheCellsOfACopy) {
  Make(400, 37, 29);
  std::mt19937 random(7);
  for (int round = 0; round < 40; ++round) {
    FillDistinct(Short());
    const std::vector<short> old = Snapshot(*Short());
    const bool zoomIn = round % 2 == 0;
    const int px = random() % 37;
    const int py = random() % 29;
    // (sx, sy) moves to (dx, dy) with the fixed point (px, py).
    const int sx = random() % 37;
    const int sy = random() % 29;
    if (zoomIn) {
      Short()->ZoomReuse(sx, sy, 2 * sx - px, 2 * sy - py, 2.0);
    } else {
      // 2dx - sx = px needs sx + px even.
      const int ex = sx + ((sx + px) & 1);
      const int ey = sy + ((sy + py) & 1);
      Short()->ZoomReuse(ex, ey, (ex + px) / 2, (ey + py) / 2, 0.5);
    }
    ASSERT_EQ(Snapshot(*Short()), ZoomedCopy(old, 37, 29, px, py, zoomIn)) << round;
  }
}

TEST_F(IterDataStorage, ZoomAboutAPointOutsideTheGridClearsIt) {
  Make(400, 20, 10);
  FillDistinct(Short());
  Short()->ZoomReuse(25, 5, 30, 5, 2.0);  // fixed point (20, 5)
  for (short cell : Snapshot(*Short())) ASSERT_EQ(cell, -1);
  FillDistinct(Short());
  Short()->ZoomReuse(5, 5, 5, 5, 3.0);  // other factors always clear
  for (short cell : Snapshot(*Short())) ASSERT_EQ(cell, -1);
}

TEST_F(IterDataStorage, ScrollMovesCellsAndClearsWhatComesIntoView) {
  struct Case {
    int dx, dy;
  };
  const Case cases[] = {{5, 0}, {-5, 0}, {0, 3}, {0, -3}, {7, -2}, {-99, 1}, {100, 0}, {0, 40}};
  const int w = 100, h = 40;
  for (const Case& c : cases) {
    Make(400, w, h);
    FillDistinct(Short());
    const std::vector<short> old = Snapshot(*Short());
    Short()->Scroll(c.dx, c.dy, 0);
    std::vector<short> expected(old.size(), -1);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const int tx = x + c.dx, ty = y + c.dy;
        if (tx >= 0 && ty >= 0 && tx < w && ty < h) expected[ty * w + tx] = old[y * w + x];
      }
    }
    EXPECT_EQ(Snapshot(*Short()), expected) << c.dx << "," << c.dy;
    EXPECT_EQ(Short()->XPassOffset(), c.dx);
    EXPECT_EQ(Short()->YPassOffset(), c.dy);
  }
}

TEST_F(IterDataStorage, CellValueFallsBackToTheCoarserPassCell) {
  ProgramSettings().maxCalcSize = 3;
  Make(400, 64, 64);
  IterDataInterface* g = holder_.Current();
  ASSERT_EQ(Short()->CurrentPassLevel(), 3);
  g->SetCell(8, 16, 77);
  EXPECT_EQ(g->CellValue(13, 21), 77);  // snapped to (8, 16) on the step-8 grid
  EXPECT_EQ(g->CellValue(7, 21), -1);   // (0, 16) not calculated
  EXPECT_EQ(g->CellValue(64, 0), -1);   // outside
}

TEST_F(IterDataStorage, SizeTooLargeFallsBackToAFixedVirtualGrid) {
  // One cell over the most a grid has, however it is asked for: nothing of
  // that size is allocated.
  const struct {
    int width, height, antialias;
  } tooLarge[] = {{8193, 4096, 1}, {1449, 1449, 4}, {(1 << 24) + 1, 2, 1}};
  for (const auto& c : tooLarge) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << " x " << c.antialias);
    holder_.Create(400);
    auto* g = Short();
    g->SetAntialias(c.antialias);
    EXPECT_TRUE(g->Resize(c.width, c.height));
    EXPECT_EQ(g->Width(), kFallbackWidth);
    EXPECT_EQ(g->Height(), kFallbackHeight);
    EXPECT_TRUE(g->VirtualScreen());
  }
  holder_.Create(400);
  auto* g = Short();
  EXPECT_TRUE(g->Resize(2048, 2048));
  EXPECT_EQ(g->Width(), 2048);
  g->SetAntialias(4);
  g->Resize(30000, 30000);
  EXPECT_EQ(g->Width(), kFallbackWidth);
  EXPECT_EQ(g->Height(), kFallbackHeight);
  EXPECT_TRUE(g->VirtualScreen());
  EXPECT_EQ(g->GetAntialias(), 1);
  EXPECT_TRUE(g->Resize(500, 500));  // the virtual size now wins
  EXPECT_EQ(g->Width(), kFallbackWidth);
  g->SetAntialias(4);
  EXPECT_EQ(g->GetAntialias(), 1);
}

TEST_F(IterDataStorage, VirtualScreenKeepsItsSizeAndOnlyRestartsTheCurrentPass) {
  holder_.Create(400);
  IterDataInterface* g = holder_.Current();
  g->SetVirtualScreen(true, 200, 150, 640, 480);
  EXPECT_EQ(Short()->Width(), 200);
  EXPECT_EQ(Short()->Height(), 150);
  g->SetCell(10, 10, 42);
  Short()->MarkComplete();
  EXPECT_TRUE(g->Resize(800, 600));  // the client size does not matter
  EXPECT_EQ(Short()->CurrentPassLevel(), 1);
  EXPECT_EQ(g->CellValue(10, 10), 42);
  // Cells are not reused on a virtual screen.
  g->ZoomReuse(50, 50, 50, 50, 2.0);
  EXPECT_EQ(Short()->RawCell(10, 10), -1);
}

TEST(IterDataHolder, OnlyTheGridInUseWritesTheIterationLock) {
  {
    TestSettingsStore store(
        "KVREG 1\n"
        "[Software\\VarlowSoftware\\Kelvane\\ProjectSettings]\n"
        "\"LockIterationCount\"=\"true\"\n");
    IterDataHolder holder;
    holder.Create(400);
    holder.Current()->Resize(16, 16);
    static_cast<IterDataBase*>(holder.Current())->SetLockIterationCount(false);
    holder.Destroy();  // the 32-bit grid, destroyed last, still holds true
    EXPECT_NE(store.Text().find("\"LockIterationCount\"=\"False\""), std::string::npos)
        << store.Text();
  }
}

}  // namespace
}  // namespace engine
