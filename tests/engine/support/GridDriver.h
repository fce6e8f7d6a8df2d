// Drives an iteration grid the way calculation workers do, with a count
// function of the cell in place of a formula: take a block, guess, calculate
// what is still missing row by row, give the block back; then the
// single-cell phase. Used by the grid tests (on std::threads) and the guessing
// benchmark.
#pragma once

#include <atomic>
#include <cstdint>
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
// cancelled worker does.
inline void DriveWorker(IterDataInterface* grid, const CellCount& count, int cap,
                        std::atomic<int64_t>* budget, DriveStats* stats) {
  auto calculate = [&](int x, int y) {
    if (budget->fetch_sub(1, std::memory_order_relaxed) <= 0) return false;
    grid->SetCell(x, y, StoredCount(count(x, y, cap), cap));
    stats->computed.fetch_add(1, std::memory_order_relaxed);
    return true;
  };
  while (budget->load(std::memory_order_relaxed) > 0) {
    GridRect rect;
    int step = 0;
    const int entry = grid->GetNextBlock(&rect, &step);
    if (entry < 0) {
      if (grid->IsComplete()) return;
      std::this_thread::yield();
      continue;
    }
    if (step > 0) {
      bool stopped = false;
      if (!grid->BlockComputed(rect, step)) {
        grid->Guess(rect, step);
        for (int y = rect.top; y < rect.bottom && !stopped; y += step) {
          int x = rect.left;
          while (grid->NextCellNeedingWork(&x, y, rect.right, step)) {
            if (!calculate(x, y)) {
              stopped = true;
              break;
            }
            x += step;
          }
        }
      }
      grid->ReleaseBlock(&rect, step, entry, !stopped);
      if (stopped) return;
      continue;
    }
    int x = 0;
    int y = 0;
    switch (grid->NextSingleCell(&x, &y)) {
      case SingleCellResult::kFinished:
        grid->ReleaseBlock(nullptr, 0, entry, true);
        break;
      case SingleCellResult::kWait:
        std::this_thread::yield();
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
