// The workers that calculate every open document, one per usable logical
// processor, and the protocol by which documents hand their HomeWork to them,
// take it back, and learn that it finished.
//
// The pool's lock guards both lists, each listed HomeWork's worker count and
// writes of its cancel flag, and the retirement of a HomeWork. It is never
// held while waiting on a semaphore. Permits: each assignment adds T permits
// and each retirement withdraws T, so n pending HomeWorks keep n x T permits
// in circulation and idle workers sleep on the semaphore.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <semaphore>

#include "framework/VarlowList.h"
#include "platform/Thread.h"

namespace engine {

class HomeWork;

// One worker: its node in the pool's list and its thread.
class CalcThread : public framework::VarlowNode {
 public:
  platform::Thread thread;
};

class CalcThreadPool {
 public:
  static constexpr size_t kWorkerStackBytes = 0x200000;

  // threadCount 0: one worker per logical processor of the affinity mask.
  explicit CalcThreadPool(int threadCount = 0);
  CalcThreadPool(const CalcThreadPool&) = delete;
  CalcThreadPool& operator=(const CalcThreadPool&) = delete;
  // Shutdown: every worker ends after its present turn and is joined.
  ~CalcThreadPool();

  // Starts the workers; false when none could be started.
  bool StartThreads();
  int ThreadCount() const { return threadCount_; }
  // How often workers have looked for work: it stays put while nothing is
  // pending, as no permit is left to wake them.
  int64_t AcquireCalls() const { return acquireCalls_.load(std::memory_order_relaxed); }

  // Makes an idle HomeWork pending, its grid having work left.
  void AssignHomeWork(HomeWork* work, bool resume, double scale);
  // Takes back a HomeWork assigned since it was last stopped: returns once no
  // worker is inside it and it is idle.
  void StopHomeWork(HomeWork* work);

 private:
  HomeWork* AcquireHomeWork();
  // True when this worker retired the HomeWork.
  bool FinishHomeWork(HomeWork* work);
  // Unlinks a pending HomeWork (into the done list when a worker retires
  // it), freezes its clock and, with its grid complete, repaints it and tells
  // the view. Under lock_.
  void RetireLocked(HomeWork* work, bool intoDone);
  void WorkerThread();

  std::mutex lock_;
  framework::VarlowList pending_;  // lock_
  // The length of pending_, written under lock_: a worker with nothing to
  // take from its document goes round to the others instead of waiting.
  std::atomic<int> pendingCount_{0};
  framework::VarlowList done_;     // lock_
  framework::VarlowList threads_;  // the user-interface thread's
  std::counting_semaphore<0x7fffffff> permits_{0};
  int requestedCount_;
  int threadCount_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int64_t> acquireCalls_{0};
};

// The worker count of the pool in use, for the status window's
// "Processors used:" line.
extern std::atomic<int> gCalcThreadCount;

}  // namespace engine
