#include "engine/HomeWork.h"

#include <x86intrin.h>

#include <chrono>
#include <thread>

#include "engine/Calculator.h"
#include "engine/FractalLocation.h"
#include "engine/IterDataBase.h"
#include "engine/IterDataHolder.h"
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

void SleepToAvoidSlamming() {
  if (framework::EtwIsEnabled(framework::EtwMainProvider)) {
    framework::EtwWriteMark("Sleeping to avoid slamming");
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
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

void HomeWork::DoWork(const std::atomic<bool>* cancelFlag) {
  framework::Stopwatch turn;
  IterDataInterface* grid = gridHolder->Current();
  while (!cancelFlag->load(std::memory_order_acquire)) {
    GridRect rect;
    int step = 0;
    const int entry = grid->GetNextBlock(&rect, &step);
    if (entry < 0) {
      SleepToAvoidSlamming();
      return;
    }
    BlockCycleScope cycles(grid->BlockCycleCounter(entry));
    if (step == 0) {
      int x = 0, y = 0;
      switch (grid->NextSingleCell(&x, &y)) {
        case SingleCellResult::kFinished:
          grid->ReleaseBlock(nullptr, 0, entry, true);
          return;
        case SingleCellResult::kWait:
          // Cells handed to other workers may still uncover more.
          SleepToAvoidSlamming();
          return;
        case SingleCellResult::kCell: {
          const int cap = static_cast<IterDataBase*>(grid)->Cap();
          calculator->CalcGridPixel(*gridHolder, *location, x, y, location->precisionBits, cap);
          grid->PaintRect(GridRect{x, y, x + 1, y + 1}, 1, displayBitmap, nullptr, true);
          grid->SingleCellDone(x, y);
          grid->ReleaseBlock(nullptr, 0, entry, false);
          break;
        }
      }
    } else {
      const bool finished =
          grid->BlockComputed(rect, step) ||
          calculator->CalcBlockRows(*gridHolder, *location, rect, step, cancelFlag);
      if (!finished) {
        // Shown as far as it got; the block is handed out again later.
        grid->PaintRect(rect, step, displayBitmap, view, false);
        grid->ReleaseBlock(&rect, step, entry, false);
        return;
      }
      // Releasing mirrors the cells, which painting then mirrors in the bitmap.
      grid->ReleaseBlock(&rect, step, entry, true);
      grid->PaintRect(rect, step, displayBitmap, view, true);
    }
    if (turn.GetElapsed() > kTurnSeconds) return;
  }
}

}  // namespace engine
