// The grid's read-only scans: totals, histogram and interesting places.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/IterDataHolder.h"
#include "TestSettingsStore.h"

namespace engine {
namespace {


class IterDataStatistics : public ::testing::Test {
 protected:
  // The limit is set after the grid has its size, so a limit above 16000 switches to 32-bit cells
  // at once. That makes the holder's current grid another object, so tests must use the returned
  // pointer.
  IterDataInterface* Make(int width, int height, int limit) {
    holder_.Create(400);
    holder_.Current()->Resize(width, height);
    return SetMaxIterations(limit, holder_.Current());
  }
  TestSettingsStore store_;
  IterDataHolder holder_;
};

TEST_F(IterDataStatistics, TotalsCountInsideAsTheLimitAndSkipUncalculatedCells) {
  IterDataInterface* g = Make(4, 2, 400);  // cap 400
  g->SetCell(0, 0, 10);
  g->SetCell(1, 0, ~400);  // inside
  g->SetCell(2, 0, 450);   // from a higher limit: adds the limit
  g->SetCell(3, 0, ~275);  // inside under a lower cap: not calculated now
  // The raw form is the count doubled with the lowest bit marking a guess: 7 is stored as 15. The
  // cast holds because cap 400 keeps the 16-bit grid.
  static_cast<IterDataImp<short>*>(g)->SetRawCell(0, 1, (7 << 1) | 1);  // guessed
  double sum = -1;
  int calculated = -1, guessed = -1;
  g->Statistics(&sum, &calculated, &guessed);
  // 817 from four of the eight cells: the ~275 cell and the three never set add nothing.
  EXPECT_EQ(sum, 10 + 400 + 400 + 7);
  EXPECT_EQ(calculated, 4);
  EXPECT_EQ(guessed, 1);

  holder_.Create(400);  // no size
  holder_.Current()->Statistics(&sum, &calculated, &guessed);
  EXPECT_EQ(sum, 0.0);
  EXPECT_EQ(calculated, 0);
}

TEST_F(IterDataStatistics, HistogramBucketsCountsBelowTheLimit) {
  struct Case {
    int limit, buckets, width;
  };
  // The width is the limit divided by the buckets, rounded up: 100001 / 10000 gives 11, 400 / 7
  // gives 58.
  const Case cases[] = {{1000, 10000, 1}, {100001, 10000, 11}, {400, 7, 58}};
  for (const Case& c : cases) {
    IterDataInterface* g = Make(8, 1, c.limit);
    // The last two, a count at the limit and an inside cell, must land in no bucket, nor may the
    // eighth cell, which stays uncalculated.
    const int counts[] = {0, 3, 57, 58, c.limit - 1, c.limit, ~RoundedCap(c.limit)};
    for (int x = 0; x < 7; ++x) g->SetCell(x, 0, counts[x]);
    // Filled with -1 so the comparison fails unless Histogram clears the buckets itself.
    std::vector<int> buckets(c.buckets, -1);
    int minimum = -1, width = -1;
    g->Histogram(&minimum, &width, buckets.data(), c.buckets);
    EXPECT_EQ(width, c.width) << c.limit;
    EXPECT_EQ(minimum, 0) << c.limit;
    std::vector<int> expected(c.buckets, 0);
    // For limit 400 the width of 58 puts 0, 3 and 57 in bucket 0, 58 in bucket 1 and 399 in bucket
    // 6.
    for (int v : {0, 3, 57, 58, c.limit - 1}) ++expected[v / c.width];
    EXPECT_EQ(buckets, expected) << c.limit;
  }
}

TEST_F(IterDataStatistics, HistogramMinimumStartsBelowTheLimit) {
  IterDataInterface* g = Make(3, 3, 400);
  int buckets[4];
  int minimum = 0, width = 0;
  g->Histogram(&minimum, &width, buckets, 4);
  // With no calculated cell to lower it, the minimum stays at the limit less one.
  EXPECT_EQ(minimum, 399);
  EXPECT_EQ(width, 100);
}

TEST_F(IterDataStatistics, InterestingPlaceNeedsVariedSurroundings) {
  IterDataInterface* tiny = Make(6, 6, 400);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 6; ++x) tiny->SetCell(x, y, x * 10 + y);
  }
  int x = -1, y = -1;
  EXPECT_FALSE(tiny->FindInterestingPlace(&x, &y));  // no candidates

  IterDataInterface* flat = Make(40, 30, 400);
  for (int cy = 0; cy < 30; ++cy) {
    // Counts run from 20 to 25, a spread of exactly 5, which must not be enough.
    for (int cx = 0; cx < 40; ++cx) flat->SetCell(cx, cy, 20 + (cx + cy) % 6);
  }
  EXPECT_FALSE(flat->FindInterestingPlace(&x, &y));  // counts within 5

  // Varied everywhere but in the top rows: every window that reaches row 6
  // or below qualifies, the flat ones never.
  for (int cy = 6; cy < 30; ++cy) {
    for (int cx = 0; cx < 40; ++cx) flat->SetCell(cx, cy, 1 + (cx * 7 + cy * 13) % 40);
  }
  // Any qualifying place is accepted: the checks test its position and its 4 x 4 window, not a
  // fixed answer.
  for (int attempt = 0; attempt < 5; ++attempt) {
    ASSERT_TRUE(flat->FindInterestingPlace(&x, &y));
    EXPECT_EQ((x - 2) % 3, 0);
    EXPECT_EQ((y - 2) % 3, 0);
    int lo = 1 << 30, hi = 0;
    for (int cy = y - 1; cy <= y + 2; ++cy) {
      for (int cx = x - 1; cx <= x + 2; ++cx) {
        lo = std::min(lo, flat->CellValue(cx, cy));
        hi = std::max(hi, flat->CellValue(cx, cy));
      }
    }
    EXPECT_GT(hi - lo, 5) << x << "," << y;
  }
}

}  // namespace
}  // namespace engine
