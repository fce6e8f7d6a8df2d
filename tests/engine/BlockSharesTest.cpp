// Blocks shared between workers: the parts of a block cover its cells at the
// step exactly once, rows outward from the picture's middle; a worker joins
// the share with most parts left; the last to leave learns whether every part
// was finished. Also run under ThreadSanitizer, with workers sharing blocks.
#include "engine/BlockShares.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>
#include <utility>
#include <vector>

namespace engine {
namespace {

TEST(BlockParts, CoverTheBlockOnceRowsOutwardFromTheMiddle) {
  const struct {
    GridRect rect;
    int step, gridHeight;
    int firstRow, segments;
    int wantedParts = BlockParts::kWantedParts;
  } cases[] = {
      // A strip of the upper half from its last row upward, a few rows cut
      // into segments.
      {{0, 10, 1024, 20}, 1, 768, 19, 4},
      // Lower half: from its first row down.
      {{0, 400, 1024, 410}, 1, 768, 400, 4},
      // At step 4 from an odd left edge, with a ragged right edge.
      {{3, 500, 42, 531}, 4, 768, 500, 4},
      // One row, as a ring's side: cut into as many parts as it has cells, up
      // to the wanted count.
      {{7, 50, 10, 51}, 1, 100, 50, 3},
      {{0, 60, 96, 61}, 1, 100, 60, 32},
      // Many rows: one part a row.
      {{0, 0, 64, 64}, 1, 768, 63, 1},
      // As many parts as asked for, up to one a cell, whatever the rows.
      {{0, 60, 96, 61}, 1, 100, 60, 96, 96},
      {{0, 60, 96, 61}, 1, 100, 60, 48, 48},
      {{3, 500, 42, 531}, 4, 768, 500, 10, 500},
      {{0, 0, 64, 64}, 1, 768, 63, 64, 64 * 64},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rect.left << "," << c.rect.top << " step " << c.step);
    const BlockParts parts(c.rect, c.step, c.gridHeight, c.wantedParts);
    std::map<std::pair<int, int>, int> seen;
    int previousRow = parts.Part(0).row;
    EXPECT_EQ(previousRow, c.firstRow);
    for (int i = 0; i < parts.Count(); ++i) {
      const BlockPart part = parts.Part(i);
      EXPECT_LE(part.right, c.rect.right);
      EXPECT_EQ((part.left - c.rect.left) % c.step, 0);
      // Rows never come back.
      if (part.row != previousRow) {
        const int step = c.firstRow == c.rect.top ? c.step : -c.step;
        EXPECT_EQ(part.row - previousRow, step);
      }
      previousRow = part.row;
      for (int x = part.left; x < part.right; x += c.step) ++seen[{x, part.row}];
    }
    const int rows = (c.rect.bottom - c.rect.top + c.step - 1) / c.step;
    EXPECT_EQ(parts.Count(), rows * c.segments);
    int cells = 0;
    for (int y = c.rect.top; y < c.rect.bottom; y += c.step) {
      for (int x = c.rect.left; x < c.rect.right; x += c.step) {
        EXPECT_EQ(seen[std::pair(x, y)], 1) << x << "," << y;
        ++cells;
      }
    }
    EXPECT_EQ(int(seen.size()), cells);
  }
  EXPECT_EQ(BlockParts(GridRect{5, 5, 5, 9}, 1, 100).Count(), 0);
}

TEST(BlockShares, JoinTheMostLeftAndTheLastLeaverLearnsTheOutcome) {
  BlockShares shares;
  const int a = shares.Open(3, GridRect{0, 0, 64, 64}, 1, 100);  // 64 parts
  const int b = shares.Open(4, GridRect{0, 70, 4, 71}, 1, 100);  // 4 parts
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  BlockPart part;
  for (int i = 0; i < 62; ++i) ASSERT_TRUE(shares.Take(a, &part));
  int entry = 0, step = 0;
  GridRect rect;
  // b has 4 left, a 2.
  EXPECT_EQ(shares.Join(&entry, &rect, &step), b);
  EXPECT_EQ(entry, 4);
  EXPECT_EQ(rect, (GridRect{0, 70, 4, 71}));
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(shares.Take(b, &part));
    shares.PartDone(b);
  }
  EXPECT_FALSE(shares.Take(b, &part));
  EXPECT_EQ(shares.Join(&entry, &rect, &step), a);
  // b's owner leaves first, then the helper, the last: every part finished.
  EXPECT_FALSE(shares.Leave(b).last);
  const BlockLeaving leaving = shares.Leave(b);
  EXPECT_TRUE(leaving.last);
  EXPECT_TRUE(leaving.complete);
  // a: nobody finished a part; two participants.
  while (shares.Take(a, &part)) {
  }
  EXPECT_EQ(shares.Join(&entry, &rect, &step), -1) << "nothing left to take";
  EXPECT_FALSE(shares.Leave(a).last);
  const BlockLeaving unfinished = shares.Leave(a);
  EXPECT_TRUE(unfinished.last);
  EXPECT_FALSE(unfinished.complete);
  // Freed slots are offered again.
  EXPECT_GE(shares.Open(5, GridRect{0, 0, 1, 1}, 1, 100), 0);
}

// Workers open blocks and join each other's: no cell is calculated twice,
// each block has exactly one last leaver, and it learns the block complete
// exactly when every part was finished; with nobody stopping, every cell is
// calculated.
TEST(BlockSharesConcurrent, EveryCellOnceAndOneLastLeaverPerBlock) {
  constexpr int kWorkers = 8, kBlocks = 200, kWidth = 300, kRows = 10;
  for (const bool stopSome : {false, true}) {
    SCOPED_TRACE(stopSome);
    BlockShares shares;
    std::vector<std::atomic<int>> cells(size_t(kBlocks) * kRows * kWidth);
    std::vector<std::atomic<int>> lastLeavers(kBlocks), finishedParts(kBlocks);
    std::vector<std::atomic<bool>> complete(kBlocks);
    std::atomic<int> nextBlock{0};
    auto work = [&](int share, int entry, int worker) {
      BlockPart part;
      int taken = 0;
      while (shares.Take(share, &part)) {
        for (int x = part.left; x < part.right; ++x) {
          cells[size_t(part.row) * kWidth + size_t(x)].fetch_add(1);
        }
        // Some workers stop in some blocks before finishing their second part.
        if (stopSome && (entry + worker) % 7 == 0 && ++taken == 2) break;
        finishedParts[entry].fetch_add(1);
        shares.PartDone(share);
      }
      const BlockLeaving leaving = shares.Leave(share);
      if (leaving.last) {
        lastLeavers[entry].fetch_add(1);
        complete[entry] = leaving.complete;
      }
    };
    auto worker = [&](int id) {
      for (;;) {
        const int block = nextBlock.fetch_add(1);
        if (block < kBlocks) {
          const GridRect rect{0, kRows * block, kWidth, kRows * block + kRows};
          const int share = shares.Open(block, rect, 1, kRows * kBlocks);
          ASSERT_GE(share, 0);
          work(share, block, id);
          continue;
        }
        int entry = 0, step = 0;
        GridRect rect;
        const int share = shares.Join(&entry, &rect, &step);
        if (share < 0) return;
        work(share, entry, id);
      }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < kWorkers; ++i) threads.emplace_back(worker, i);
    for (std::thread& t : threads) t.join();
    for (size_t i = 0; i < cells.size(); ++i) {
      ASSERT_EQ(cells[i].load(), stopSome ? cells[i].load() & 1 : 1) << "cell " << i;
    }
    const int parts = BlockParts(GridRect{0, 0, kWidth, kRows}, 1, kRows * kBlocks).Count();
    for (int b = 0; b < kBlocks; ++b) {
      EXPECT_EQ(lastLeavers[b].load(), 1) << "block " << b;
      EXPECT_EQ(complete[b].load(), finishedParts[b].load() == parts) << "block " << b;
      EXPECT_TRUE(stopSome || complete[b].load()) << "block " << b;
    }
  }
}

}  // namespace
}  // namespace engine
