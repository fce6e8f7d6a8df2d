// Drives an iteration grid the way calculation workers do, with a count
// function of the cell in place of a formula: take a block, guess, share it,
// calculate what is still missing part by part, give the block back; then
// the single-cell phase. Used by the grid tests (on std::threads) and the guessing
// benchmark.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "engine/IterDataInterface.h"

namespace engine {

// The escape count of cell (x, y) under the given cap, 0..cap; cap means the
// point stayed inside.
using CellCount = std::function<int(int x, int y, int cap)>;

// What a calculated cell stores: the count, or ~cap for a point inside.
inline int StoredCount(int count, int cap) {
  return count >= cap ? ~cap : count;
}

struct DriveStats {
  std::atomic<int64_t> computed{0};  // cells calculated by the count function
};

// One worker: works until the grid is complete or `budget` (cells, shared by
// all workers of a run) runs out, in which case it stops mid-block as a
// cancelled worker does. Like the program's workers, it shares a block's
// parts once it has guessed it, helps with blocks out with others when none
// is free, and waits for work otherwise.
inline void DriveWorker(IterDataInterface* grid, const CellCount& count, int cap,
                        std::atomic<int64_t>* budget, DriveStats* stats) {
  auto calculate = [&](int x, int y) {
    if (budget->fetch_sub(1, std::memory_order_relaxed) <= 0) {
      // Whoever waits must see the budget spent.
      grid->WakeWorkers();
      return false;
    }
    grid->SetCell(x, y, StoredCount(count(x, y, cap), cap));
    stats->computed.fetch_add(1, std::memory_order_relaxed);
    return true;
  };
  // The parts of a block until none is left or the budget runs out; the last
  // participant releases the block. False when stopped.
  auto work = [&](int share, int entry, const GridRect& rect, int step) {
    bool stopped = false;
    BlockPart part;
    while (!stopped && grid->TakeBlockPart(share, &part)) {
      int x = part.left;
      while (grid->NextCellNeedingWork(&x, part.row, part.right, step)) {
        if (!calculate(x, part.row)) {
          stopped = true;
          break;
        }
        x += step;
      }
      if (!stopped) grid->BlockPartDone(share);
    }
    const BlockLeaving leaving = grid->LeaveBlock(share);
    if (leaving.last) grid->ReleaseBlock(&rect, step, entry, leaving.complete);
    return !stopped;
  };
  while (budget->load(std::memory_order_relaxed) > 0) {
    const uint64_t seen = grid->WorkGeneration();
    GridRect rect;
    int step = 0;
    int entry = grid->GetNextBlock(&rect, &step);
    if (entry < 0) {
      if (grid->IsComplete()) return;
      const int share = grid->JoinBlock(&entry, &rect, &step);
      if (share >= 0) {
        if (!work(share, entry, rect, step)) return;
      } else if (budget->load(std::memory_order_relaxed) > 0) {
        grid->WaitForWork(seen, std::chrono::steady_clock::duration::max());
      }
      continue;
    }
    if (step > 0) {
      if (grid->BlockComputed(rect, step)) {
        grid->ReleaseBlock(&rect, step, entry, true);
        continue;
      }
      grid->Guess(rect, step);
      const int share = grid->ShareBlock(entry, rect, step);
      // The driver runs far fewer workers than a grid has shares.
      if (share < 0) std::abort();
      if (!work(share, entry, rect, step)) return;
      continue;
    }
    int x = 0;
    int y = 0;
    switch (grid->NextSingleCell(&x, &y)) {
      case SingleCellResult::kFinished:
        grid->ReleaseBlock(nullptr, 0, entry, true);
        break;
      case SingleCellResult::kWait:
        grid->WaitForWork(seen, std::chrono::steady_clock::duration::max());
        break;
      case SingleCellResult::kCell:
        // A handed-out cell is always finished: the phase waits for it.
        budget->fetch_sub(1, std::memory_order_relaxed);
        grid->SetCell(x, y, StoredCount(count(x, y, cap), cap));
        stats->computed.fetch_add(1, std::memory_order_relaxed);
        grid->SingleCellDone(x, y);
        grid->ReleaseBlock(nullptr, 0, entry, false);
        break;
    }
  }
}

// Runs `threads` workers until the grid is complete or the budget is spent;
// true when complete.
inline bool DriveGrid(IterDataInterface* grid, const CellCount& count, int cap, int threads,
                      int64_t budget, DriveStats* stats) {
  std::atomic<int64_t> left{budget};
  std::vector<std::thread> workers;
  for (int i = 0; i < threads; ++i) {
    workers.emplace_back([&] { DriveWorker(grid, count, cap, &left, stats); });
  }
  for (std::thread& worker : workers) worker.join();
  return grid->IsComplete();
}

}  // namespace engine
