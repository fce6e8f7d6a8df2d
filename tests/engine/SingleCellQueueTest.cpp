// The book-keeping of the last phase: every band before any candidate,
// candidates of one shard in the order they came, a cell out never handed out
// twice at once, a cell unsettled while out looked at again, and the end only
// once every band is scanned and every cell is back. Also run under
// ThreadSanitizer, with workers taking and finishing cells at once.
#include "engine/SingleCellQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace engine {
namespace {

using Kind = SingleCellQueue::Kind;

// Cells below 100 share the first shard.
constexpr int kOneShard = 100 * SingleCellQueue::kShards;

TEST(SingleCellQueue, BandsThenCandidatesInOrderAndNoCellOutTwice) {
  SingleCellQueue queue;
  queue.Reset(kOneShard);
  // Two bands; the count is read at the first call of the phase only.
  SingleCellQueue::Item item = queue.Next(2);
  EXPECT_EQ(item.kind, Kind::kBand);
  EXPECT_EQ(item.value, 0);
  const int found[] = {7, 3};
  queue.BandScanned(found, 2);
  item = queue.Next(99);
  EXPECT_EQ(item.kind, Kind::kBand);
  EXPECT_EQ(item.value, 1);
  // No cell while a band is being scanned.
  EXPECT_EQ(queue.Next(99).kind, Kind::kWait);
  queue.BandScanned(nullptr, 0);
  // Candidates in order.
  item = queue.Next(99);
  EXPECT_EQ(item.kind, Kind::kCell);
  EXPECT_EQ(item.value, 7);
  EXPECT_EQ(queue.Next(99).value, 3);
  // 3 unsettles 7, which is still out, and 5: 7 is passed over.
  const int unsettled[] = {7, 5};
  queue.CellDone(3, unsettled, 2);
  item = queue.Next(99);
  EXPECT_EQ(item.kind, Kind::kCell);
  EXPECT_EQ(item.value, 5);
  // Cells out: wait for them.
  EXPECT_EQ(queue.Next(99).kind, Kind::kWait);
  queue.Drop(5);
  EXPECT_EQ(queue.Next(99).kind, Kind::kWait);
  const int three[] = {3};
  queue.CellDone(7, three, 1);
  item = queue.Next(99);
  EXPECT_EQ(item.kind, Kind::kCell);
  EXPECT_EQ(item.value, 3);
  queue.Drop(3);
  EXPECT_EQ(queue.Next(99).kind, Kind::kFinished);
  EXPECT_EQ(queue.Next(99).kind, Kind::kFinished);
  // A new phase starts with its own bands.
  queue.Reset(kOneShard);
  EXPECT_EQ(queue.Next(0).kind, Kind::kFinished);
}

TEST(SingleCellQueue, AFinishedCellHandsItsWorkerTheFirstNeighbourNoOneHolds) {
  SingleCellQueue queue;
  queue.Reset(kOneShard);
  EXPECT_EQ(queue.Next(1).kind, Kind::kBand);
  const int found[] = {1, 2};
  EXPECT_TRUE(queue.BandScanned(found, 2));
  EXPECT_EQ(queue.Next(1).value, 1);
  EXPECT_EQ(queue.Next(1).value, 2);
  // Nothing queued, cells out: workers told to wait need not look again.
  EXPECT_EQ(queue.Next(1).kind, Kind::kWait);
  // 1 unsettles 2 (out), 8 and 9: 8 goes to its worker at once, 9 is queued.
  const int unsettled[] = {2, 8, 9};
  int next = -1;
  EXPECT_TRUE(queue.CellDone(1, unsettled, 3, &next));
  EXPECT_EQ(next, 8);
  SingleCellQueue::Item item = queue.Next(1);
  EXPECT_EQ(item.kind, Kind::kCell);
  EXPECT_EQ(item.value, 9);
  // Nothing left to hand on, and 8 and 9 still out: nobody to wake.
  EXPECT_FALSE(queue.CellDone(2, nullptr, 0, &next));
  EXPECT_EQ(next, -1);
  EXPECT_FALSE(queue.Drop(9));
  // The last cell back ends the phase, which waiting workers must learn.
  EXPECT_TRUE(queue.CellDone(8, unsettled, 0, &next));
  EXPECT_EQ(queue.Next(1).kind, Kind::kFinished);
}

// A taker may look at a cell before a neighbour finished at the same time
// unsettles it: dropped, the cell goes back to the queue instead of standing
// unchecked; recalculated, it needs nothing more. Cells of other shards are
// taken once the worker's own shard is empty.
TEST(SingleCellQueue, ACellUnsettledWhileOutIsCheckedAgainUnlessRecalculated) {
  SingleCellQueue queue;
  // One cell per shard.
  queue.Reset(SingleCellQueue::kShards);
  EXPECT_EQ(queue.Next(1).kind, Kind::kBand);
  const int found[] = {3, 9, 12};
  EXPECT_TRUE(queue.BandScanned(found, 3));
  std::vector<int> taken;
  for (int i = 0; i < 3; ++i) taken.push_back(queue.Next(1).value);
  std::sort(taken.begin(), taken.end());
  EXPECT_EQ(taken, (std::vector<int>{3, 9, 12}));
  // 9 is finished and unsettles 3, which is out: not handed out twice.
  const int three[] = {3};
  EXPECT_TRUE(queue.CellDone(9, three, 1));
  EXPECT_EQ(queue.Next(1).kind, Kind::kWait);
  // Its taker found it settled: it is checked once more.
  EXPECT_TRUE(queue.Drop(3));
  SingleCellQueue::Item item = queue.Next(1);
  EXPECT_EQ(item.kind, Kind::kCell);
  EXPECT_EQ(item.value, 3);
  // Unsettled again while out, but then recalculated: nothing more.
  EXPECT_TRUE(queue.CellDone(12, three, 1));
  EXPECT_EQ(queue.Next(1).kind, Kind::kWait);
  EXPECT_TRUE(queue.CellDone(3, nullptr, 0));
  EXPECT_EQ(queue.Next(1).kind, Kind::kFinished);
}

// Workers scan bands of a line of cells, take each cell and, the first time
// it is finished, unsettle its two neighbours. Every cell must be finished,
// none held by two workers at once, and every worker must see the end.
TEST(SingleCellQueueConcurrent, EveryCellFinishedOnceAtATimeAndEveryWorkerSeesTheEnd) {
  constexpr int kCells = 2000, kBands = 40, kWorkers = 8;
  for (int round = 0; round < 20; ++round) {
    SingleCellQueue queue;
    queue.Reset(kCells);
    std::vector<std::atomic<int>> holders(kCells), finished(kCells);
    std::atomic<int> clashes{0}, ended{0};
    // Odd workers follow the cells they unsettle, as the program's do.
    auto worker = [&](bool follow) {
      for (;;) {
        const SingleCellQueue::Item item = queue.Next(kBands);
        if (item.kind == Kind::kFinished) break;
        if (item.kind == Kind::kWait) {
          std::this_thread::yield();
          continue;
        }
        if (item.kind == Kind::kBand) {
          // Every third cell of the band needs work from the start.
          std::vector<int> found;
          for (int c = item.value * kCells / kBands; c < (item.value + 1) * kCells / kBands; ++c) {
            if (c % 3 == 0) found.push_back(c);
          }
          queue.BandScanned(found.data(), found.size());
          continue;
        }
        for (int cell = item.value; cell >= 0;) {
          if (holders[cell].fetch_add(1) != 0) clashes.fetch_add(1);
          std::vector<int> unsettled;
          if (finished[cell].fetch_add(1) == 0) {
            if (cell > 0) unsettled.push_back(cell - 1);
            if (cell + 1 < kCells) unsettled.push_back(cell + 1);
          }
          holders[cell].fetch_sub(1);
          int next = -1;
          queue.CellDone(cell, unsettled.data(), unsettled.size(), follow ? &next : nullptr);
          cell = next;
        }
      }
      ended.fetch_add(1);
    };
    std::vector<std::thread> workers;
    for (int i = 0; i < kWorkers; ++i) workers.emplace_back(worker, i % 2 == 1);
    for (std::thread& t : workers) t.join();
    EXPECT_EQ(clashes.load(), 0);
    EXPECT_EQ(ended.load(), kWorkers);
    for (int c = 0; c < kCells; ++c) ASSERT_GE(finished[c].load(), 1) << "cell " << c;
  }
}

}  // namespace
}  // namespace engine
