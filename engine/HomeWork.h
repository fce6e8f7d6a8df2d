// The calculation job of one document: what a worker needs to advance that
// document's picture by one turn of about 0.4 seconds. The document owns its
// HomeWork for its whole life; the pool hands it to workers round robin.
//
// Ownership and locks: the list links, `workers` and writes of `cancel`
// belong to the CalcThreadPool's lock. The clock has its own leaf lock, so
// that the document can read it while workers run. The grid holder,
// calculator, location, bitmap and view are set by the document and change
// only while the HomeWork is idle (stopped).
#pragma once

#include <atomic>
#include <mutex>
#include <semaphore>

#include "framework/Stopwatch.h"
#include "framework/VarlowList.h"

namespace framework {
class AbstractBitmap;
}

namespace engine {

class Calculator;
class FractalLocation;
class IterDataHolder;
class IterDataBase;
class ViewSink;
struct GridRect;

class HomeWork : public framework::VarlowNode {
 public:
  // The longest pause between two clock readings that still counts as
  // calculation time.
  static constexpr double kClockMaxGap = 3.0;

  HomeWork();
  ~HomeWork() override;

  // Clears cancel and runs the clock: from the present time scaled by
  // `scale` with resume, else from 0. Under the pool's lock.
  void ResetClock(bool resume, double scale);
  // Pauses the clock, keeping the elapsed time. Under the pool's lock.
  void FreezeClock();
  // The document's calculation time so far. Any thread.
  double GetElapsed();
  // Pauses the clock at this time, for a document that was read back.
  void SetElapsedPaused(double seconds);

  // One turn: blocks and single cells until the turn's time is up, the grid
  // is complete, a block stops early or cancel is set. With nothing to take
  // while other workers still hold some, the worker helps with their blocks
  // or waits for work to come back; when `pendingWorks` (the pool's count of
  // pending HomeWorks, this one included) says another document waits, it
  // waits a millisecond at most and then ends its turn. Worker threads.
  void DoWork(const std::atomic<bool>* cancelFlag, const std::atomic<int>* pendingWorks = nullptr);

  std::atomic<bool> cancel{false};  // written under the pool's lock
  framework::AbstractBitmap* displayBitmap = nullptr;
  ViewSink* view = nullptr;
  IterDataHolder* gridHolder = nullptr;
  Calculator* calculator = nullptr;
  FractalLocation* location = nullptr;
  int workers = 0;                // inside DoWork; the pool's lock
  std::binary_semaphore done{0};  // released by the worker that retires it

 private:
  // Takes parts of a block until none is left or this worker stops; the last
  // participant releases and paints the block. share -1: the whole block
  // alone. False when this worker stopped early.
  bool WorkBlock(IterDataBase* grid, int share, int entry, const GridRect& rect, int step,
                 const std::atomic<bool>* cancelFlag);
  // Takes single cells of the last phase, each with the chain of cells it
  // unsettles, until none is free. True when the worker is to wait for more;
  // false when the turn ends: the phase is over (and released) or the turn
  // was stopped or used up.
  bool WorkSingleCells(IterDataBase* grid, int entry, framework::Stopwatch& turn,
                       const std::atomic<bool>* cancelFlag);
  // Releases a block, done when complete, and paints it.
  void FinishBlock(IterDataBase* grid, int entry, const GridRect& rect, int step, bool complete);

  std::mutex clockLock_;  // a leaf: taken last, held briefly
  framework::Stopwatch clock_;
};

}  // namespace engine
