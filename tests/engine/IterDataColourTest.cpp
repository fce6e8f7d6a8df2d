// The grid's colour operations: taking new mapping values, showing a lower
// limit, recolouring after a limit change, the index under the mouse, and
// the mapping kept across a change of cell width.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "TestSettingsStore.h"
#include "engine/IterDataHolder.h"
#include "engine/IterDataImp.h"
#include "framework/Bitmap.h"

namespace engine {
namespace {

class IterDataColour : public ::testing::Test {
 protected:
  // A complete 16-bit grid of 8 x 4 cells: counts 0..149, one inside cell and
  // one not calculated.
  IterDataImp<short>* CompleteGrid() {
    holder_.Create(400);
    holder_.Current()->Resize(8, 4);
    auto* g = holder_.ShortGrid();
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 8; ++x) g->SetCell(x, y, (y * 8 + x) * 5);
    }
    g->SetCell(1, 1, ~400);
    g->SetRawCell(2, 2, -1);
    g->MarkComplete();
    bitmap_.Create(8, 4, 1);
    return g;
  }
  int Pixel(int x, int y) { return *bitmap_.GetPixelAddress(x, y); }

  TestSettingsStore store_;
  IterDataHolder holder_;
  framework::Bitmap bitmap_;
};

TEST_F(IterDataColour, NewMappingRepaintsACompleteGridOnly) {
  auto* g = CompleteGrid();
  ColourMapParams values;
  EXPECT_FALSE(g->SetColourMapping(values, &bitmap_));  // the defaults: unchanged
  values.offset = 100;
  EXPECT_TRUE(g->SetColourMapping(values, &bitmap_));
  EXPECT_EQ(Pixel(3, 0), (15 + 100) % 228 + 10);
  EXPECT_EQ(Pixel(1, 1), kInteriorIndex);
  EXPECT_TRUE(g->IsComplete());

  // An unfinished grid restarts its passes instead, one level back.
  g->ResetPasses(2);
  const int level = g->CurrentPassLevel();
  values.offset = 7;
  EXPECT_TRUE(g->SetColourMapping(values, &bitmap_));
  EXPECT_EQ(g->CurrentPassLevel(), level + 1);
  EXPECT_EQ(Pixel(3, 0), (15 + 100) % 228 + 10);  // untouched
}

TEST_F(IterDataColour, ShowIterationLimitHidesAndRestores) {
  auto* g = CompleteGrid();
  g->ShowIterationLimit(100, &bitmap_);
  EXPECT_EQ(Pixel(3, 2), 95 + 10);
  EXPECT_EQ(Pixel(4, 2), kInteriorIndex);  // count 100
  EXPECT_EQ(Pixel(5, 3), kInteriorIndex);  // count 145
  g->ShowIterationLimit(400, &bitmap_);
  EXPECT_EQ(Pixel(4, 2), 100 + 10);
}

TEST_F(IterDataColour, RecolourRepaintsAtTheCompletedLimitOrRestarts) {
  auto* g = CompleteGrid();
  ASSERT_TRUE(g->IsComplete());
  // Marked complete by hand: the completed-at limit is unknown, so the
  // passes restart.
  EXPECT_FALSE(g->RecolourTrueColour(&bitmap_, false));
  EXPECT_FALSE(g->IsComplete());
}

TEST_F(IterDataColour, PaletteIndexUnderTheMouse) {
  auto* g = CompleteGrid();
  const struct {
    int x, y, index;
  } cases[] = {{3, 0, 15 + 10}, {1, 1, kInteriorIndex}, {9, 0, -1}, {0, 0, 10}};
  for (const auto& c : cases) EXPECT_EQ(g->PaletteIndexAt(c.x, c.y), c.index) << c.x;
}

// The view asks for the index under the mouse while workers paint; a worker
// painting a true-colour bitmap of another palette rebuilds the colour table
// (and with it the byte table) meanwhile. Run under ThreadSanitizer.
TEST_F(IterDataColour, ConcurrentIndexUnderTheMouseWhileWorkersPaint) {
  auto* g = CompleteGrid();
  framework::Bitmap bitmaps[2];
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(bitmaps[i].Create(8, 4, 4));
    framework::ColourTableEntry palette[256];
    for (int c = 0; c < 256; ++c) palette[c].red = uint8_t(c + i);
    bitmaps[i].SetColourTable(palette, 256);
  }
  std::atomic<bool> painting{true};
  std::thread worker([&] {
    for (int i = 0; i < 100; ++i) g->PaintRect({0, 0, 8, 4}, 1, &bitmaps[i % 2], nullptr, true);
    painting = false;
  });
  do {
    EXPECT_EQ(g->PaletteIndexAt(3, 0), 15 + 10);
    EXPECT_EQ(g->PaletteIndexAt(1, 1), kInteriorIndex);
  } while (painting.load());
  worker.join();
}

TEST_F(IterDataColour, WidthSwitchKeepsTheMapping) {
  CompleteGrid();
  ColourMapParams values;
  values.offset = 42;
  values.speed = 3.0;
  values.acceleration = 2.0;
  values.interpolate = true;
  holder_.Current()->SetColourMapping(values, nullptr);
  IterDataInterface* wide = SetMaxIterations(20000, holder_.Current());
  ASSERT_TRUE(wide->IsInt());
  ColourMapParams back;
  wide->GetColourMapping(&back);
  EXPECT_TRUE(back.SameValues(values));
  // Above the table cap only the record is offered, built for the new limit.
  ASSERT_EQ(SetMaxIterations(30000, wide)->ColourTable(), nullptr);
  const ColourMapParams* record = wide->ColourMapRecord();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->limit, 30000);
  EXPECT_EQ(record->speed, 3.0);
}

}  // namespace
}  // namespace engine
