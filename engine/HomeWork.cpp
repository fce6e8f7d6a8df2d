#include "engine/HomeWork.h"

#include <x86intrin.h>

#include <chrono>

#include "engine/BlockShares.h"
#include "engine/Calculator.h"
#include "engine/FractalLocation.h"
#include "engine/IterDataBase.h"
#include "engine/IterDataHolder.h"
#include "engine/WorkSignal.h"
#include "framework/EventTrace.h"

namespace engine {

namespace {

// Adds the processor cycles spent on a block to its counter when the turn
// leaves the block, whichever way it leaves.
class BlockCycleScope {
 public:
  explicit BlockCycleScope(std::atomic<uint64_t>* counter) : counter_(counter), start_(__rdtsc()) {}
  ~BlockCycleScope() {
    if (counter_ != nullptr) counter_->fetch_add(__rdtsc() - start_, std::memory_order_relaxed);
  }
  BlockCycleScope(const BlockCycleScope&) = delete;
  BlockCycleScope& operator=(const BlockCycleScope&) = delete;

 private:
  std::atomic<uint64_t>* counter_;
  uint64_t start_;
};

// How long a worker with nothing to take waits on one document while others
// are pending, before it goes round to them.
constexpr std::chrono::milliseconds kGoRound{1};

void TraceSleep() {
  if (framework::EtwIsEnabled(framework::EtwMainProvider)) {
    framework::EtwWriteMark("Sleeping to avoid slamming");
  }
}

}  // namespace

HomeWork::HomeWork() {
  clock_.maxGap = kClockMaxGap;
  clock_.SetElapsed(0.0);
  clock_.Pause();
}

HomeWork::~HomeWork() = default;

void HomeWork::ResetClock(bool resume, double scale) {
  cancel.store(false, std::memory_order_release);
  std::lock_guard lock(clockLock_);
  const double elapsed = resume ? clock_.GetElapsed() * scale : 0.0;
  clock_.SetElapsed(elapsed);
  clock_.Resume();
}

void HomeWork::FreezeClock() {
  std::lock_guard lock(clockLock_);
  clock_.Pause();
}

double HomeWork::GetElapsed() {
  std::lock_guard lock(clockLock_);
  return clock_.GetElapsed();
}

void HomeWork::SetElapsedPaused(double seconds) {
  std::lock_guard lock(clockLock_);
  clock_.SetElapsed(seconds);
  clock_.Pause();
}

void HomeWork::DoWork(const std::atomic<bool>* cancelFlag, const std::atomic<int>* pendingWorks) {
  framework::Stopwatch turn;
  IterDataBase* grid = gridHolder->Current();
  // Waits for work here; with other documents pending, only briefly before
  // the worker goes round to them. False when the turn is to end.
  auto waitForWork = [&](uint64_t seen) {
    TraceSleep();
    if (pendingWorks != nullptr && pendingWorks->load(std::memory_order_relaxed) > 1) {
      return grid->WaitForWork(seen, kGoRound);
    }
    return grid->WaitForWork(seen, WorkSignal::kForever);
  };
  for (;;) {
    // Read before cancel and before looking for work, so that a stop or new
    // work after the look moves it on and ends the wait.
    const uint64_t seen = grid->WorkGeneration();
    if (cancelFlag->load(std::memory_order_acquire)) return;
    GridRect rect;
    int step = 0;
    int entry = grid->GetNextBlock(&rect, &step);
    if (entry < 0) {
      if (grid->IsComplete()) return;
      // Every block is out: help with one, or wait for one to come back.
      const int share = grid->JoinBlock(&entry, &rect, &step);
      if (share >= 0) {
        BlockCycleScope cycles(grid->BlockCycleCounter(entry));
        if (!WorkBlock(grid, share, entry, rect, step, cancelFlag)) return;
      } else if (!waitForWork(seen)) {
        return;
      }
    } else if (step == 0) {
      BlockCycleScope cycles(grid->BlockCycleCounter(entry));
      if (!WorkSingleCells(grid, entry, turn, cancelFlag)) return;
      // Nothing to take now, but cells out with other workers may still
      // unsettle more.
      if (!waitForWork(seen)) return;
    } else {
      BlockCycleScope cycles(grid->BlockCycleCounter(entry));
      if (grid->BlockComputed(rect, step)) {
        FinishBlock(grid, entry, rect, step, true);
      } else {
        // Offered to idle workers only once guessed, so that nobody calculates
        // a cell the guess would have had.
        calculator->GuessBlock(*gridHolder, *location, rect, step);
        const int share = grid->ShareBlock(entry, rect, step);
        if (!WorkBlock(grid, share, entry, rect, step, cancelFlag)) return;
      }
    }
    if (turn.GetElapsed() > kTurnSeconds) return;
  }
}

bool HomeWork::WorkSingleCells(IterDataBase* grid, int entry, framework::Stopwatch& turn,
                               const std::atomic<bool>* cancelFlag) {
  const int cap = grid->Cap();
  // Cells are taken one after another while the phase has any, without
  // asking for the phase again in between.
  for (;;) {
    if (cancelFlag->load(std::memory_order_acquire)) return false;
    int x = 0, y = 0;
    switch (grid->NextSingleCell(&x, &y)) {
      case SingleCellResult::kFinished:
        grid->ReleaseBlock(nullptr, 0, entry, true);
        return false;
      case SingleCellResult::kWait:
        return true;
      case SingleCellResult::kCell:
        break;
    }
    for (bool more = true; more;) {
      calculator->CalcGridPixel(*gridHolder, *location, x, y, location->precisionBits, cap);
      grid->PaintRect(GridRect{x, y, x + 1, y + 1}, 1, displayBitmap, nullptr, true);
      // The cells this one unsettled are followed here while the turn
      // lasts; a stopped or ending turn leaves them to the queue.
      if (cancelFlag->load(std::memory_order_acquire) || turn.GetElapsed() > kTurnSeconds) {
        grid->SingleCellDone(x, y);
        grid->ReleaseBlock(nullptr, 0, entry, false);
        return false;
      }
      more = grid->SingleCellDoneAndNext(x, y, &x, &y);
    }
  }
}

bool HomeWork::WorkBlock(IterDataBase* grid, int share, int entry, const GridRect& rect, int step,
                         const std::atomic<bool>* cancelFlag) {
  const BlockParts alone(share < 0 ? rect : GridRect{}, step, grid->Height());
  int nextAlone = 0;
  auto take = [&](BlockPart* part) {
    if (share >= 0) return grid->TakeBlockPart(share, part);
    if (nextAlone >= alone.Count()) return false;
    *part = alone.Part(nextAlone++);
    return true;
  };
  BlockClock clock;
  bool stopped = false;
  BlockPart part;
  while (take(&part)) {
    if (!calculator->CalcBlockPart(*gridHolder, *location, part, step, cancelFlag, clock)) {
      stopped = true;
      break;
    }
    if (share >= 0) grid->BlockPartDone(share);
  }
  BlockLeaving leaving{true, !stopped};
  if (share >= 0) leaving = grid->LeaveBlock(share);
  if (leaving.last) FinishBlock(grid, entry, rect, step, leaving.complete);
  return !stopped;
}

void HomeWork::FinishBlock(IterDataBase* grid, int entry, const GridRect& rect, int step,
                           bool complete) {
  if (complete) {
    // Painted before it counts as done, so that no finer block, which waits
    // for it, paints before it: the finished picture then needs no repaint
    // whole. Painting mirrors the bitmap, releasing the cells.
    grid->PaintRect(rect, step, displayBitmap, view, true);
    grid->ReleaseBlock(&rect, step, entry, true);
  } else {
    // Shown as far as it got; the block is handed out again later.
    grid->PaintRect(rect, step, displayBitmap, view, false);
    grid->ReleaseBlock(&rect, step, entry, false);
  }
}

}  // namespace engine
