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
class ViewSink;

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

  // One turn: blocks until the turn's time is up, the grid has no block to
  // give, a block stops early or cancel is set. Worker threads.
  void DoWork(const std::atomic<bool>* cancelFlag);

  std::atomic<bool> cancel{false};  // written under the pool's lock
  framework::AbstractBitmap* displayBitmap = nullptr;
  ViewSink* view = nullptr;
  IterDataHolder* gridHolder = nullptr;
  Calculator* calculator = nullptr;
  FractalLocation* location = nullptr;
  int workers = 0;                // inside DoWork; the pool's lock
  std::binary_semaphore done{0};  // released by the worker that retires it

 private:
  std::mutex clockLock_;  // a leaf: taken last, held briefly
  framework::Stopwatch clock_;
};

}  // namespace engine
