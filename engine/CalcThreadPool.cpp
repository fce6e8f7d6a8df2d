#include "engine/CalcThreadPool.h"

#include <chrono>
#include <climits>
#include <thread>

#include "engine/HomeWork.h"
#include "engine/IterDataHolder.h"
#include "engine/ViewSink.h"
#include "framework/Bitmap.h"
#include "framework/CrashReport.h"
#include "framework/EventTrace.h"
#include "platform/Assert.h"

namespace engine {

std::atomic<int> gCalcThreadCount{0};

namespace {

bool HasWorkLeft(const HomeWork* work) {
  const IterDataInterface* grid = work->gridHolder->Current();
  return grid != nullptr && !grid->IsComplete();
}

void Idle() {
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Wakes the workers waiting inside a pending HomeWork for work on its grid.
void WakeWorkersOf(HomeWork* work) {
  if (IterDataInterface* grid = work->gridHolder->Current()) grid->WakeWorkers();
}

}  // namespace

CalcThreadPool::CalcThreadPool(int threadCount) : requestedCount_(threadCount) {}

bool CalcThreadPool::StartThreads() {
  const int wanted = requestedCount_ > 0 ? requestedCount_ : platform::UsableProcessorCount();
  for (int i = 0; i < wanted; ++i) {
    auto worker = std::make_unique<CalcThread>();
    if (!worker->thread.Start([this] { WorkerThread(); }, kWorkerStackBytes, "Calc Thread")) {
      continue;
    }
    threads_.Append(worker.release());
    ++threadCount_;
  }
  gCalcThreadCount = threadCount_;
  return threadCount_ > 0;
}

CalcThreadPool::~CalcThreadPool() {
  stop_.store(true);
  permits_.release(threadCount_ > 0 ? threadCount_ : 0);
  while (auto* worker = static_cast<CalcThread*>(threads_.First())) {
    worker->Unlink();
    worker->thread.Join();
    delete worker;
  }
  // The HomeWorks belong to their documents: leave them, unlinked.
  std::lock_guard lock(lock_);
  while (framework::VarlowNode* node = pending_.First()) node->Unlink();
  while (framework::VarlowNode* node = done_.First()) node->Unlink();
}

void CalcThreadPool::AssignHomeWork(HomeWork* work, bool resume, double scale) {
  framework::EtwScope trace("Assigning homework");
  std::lock_guard lock(lock_);
  KELVANE_ASSERT(work != nullptr && work->gridHolder != nullptr);
  KELVANE_ASSERT(!work->IsLinked() && "a HomeWork is assigned only while idle");
  work->ResetClock(resume, scale);
  // At the head, so that a restarted document gets the next free worker:
  // appended, then the others rotated behind it.
  const int others = pending_.Count();
  pending_.Append(work);
  pendingCount_.store(others + 1, std::memory_order_relaxed);
  for (int i = 0; i < others; ++i) {
    framework::VarlowNode* node = pending_.First();
    node->Unlink();
    pending_.Append(node);
    // Workers waiting there for work go round to this one instead.
    WakeWorkersOf(static_cast<HomeWork*>(node));
  }
  permits_.release(threadCount_);
}

HomeWork* CalcThreadPool::AcquireHomeWork() {
  framework::EtwWorkerScope trace("AcquireHomeWork");
  acquireCalls_.fetch_add(1, std::memory_order_relaxed);
  HomeWork* result = nullptr;
  {
    std::lock_guard lock(lock_);
    if (auto* work = static_cast<HomeWork*>(pending_.First())) {
      // Round robin between documents.
      work->Unlink();
      pending_.Append(work);
      if (!work->cancel.load(std::memory_order_relaxed) && HasWorkLeft(work)) {
        ++work->workers;
        result = work;
      }
    }
  }
  trace.SetEndLabel(result != nullptr ? "AcquireHomeWork - success" : "AcquireHomeWork - failure");
  return result;
}

void CalcThreadPool::RetireLocked(HomeWork* work, bool intoDone) {
  work->Unlink();
  pendingCount_.store(pending_.Count(), std::memory_order_relaxed);
  // In the done list before the view hears of it, so that what the view
  // does on the message finds the HomeWork retired.
  if (intoDone) done_.Append(work);
  work->FreezeClock();
  IterDataInterface* grid = work->gridHolder->Current();
  if (grid != nullptr && grid->IsComplete()) {
    // Blocks of several passes run at once on several workers; a whole
    // repaint, done here alone and under the lock, is needed only when one
    // was painted over finer cells shown before it.
    grid->PaintAll(work->displayBitmap, grid->PaintedOutOfOrder());
    if (work->view != nullptr) {
      framework::PixelRect whole{0, 0, INT_MAX, INT_MAX};
      if (work->displayBitmap != nullptr) {
        whole.right = work->displayBitmap->width;
        whole.bottom = work->displayBitmap->height;
      }
      work->view->invalidate(whole, false);
      work->view->postCalculationDone();
    }
  }
}

bool CalcThreadPool::FinishHomeWork(HomeWork* work) {
  {
    std::lock_guard lock(lock_);
    --work->workers;
    if (work->workers > 0 || (!work->cancel.load(std::memory_order_relaxed) && HasWorkLeft(work))) {
      return false;
    }
    RetireLocked(work, true);
  }
  // The document may delete the HomeWork from here on: touch it no more.
  work->done.release();
  return true;
}

void CalcThreadPool::StopHomeWork(HomeWork* work) {
  bool retiredHere = false;
  {
    std::lock_guard lock(lock_);
    KELVANE_ASSERT(work->IsLinked() && "StopHomeWork needs an assignment since the last stop");
    if (work->owner == &pending_ && work->workers == 0) {
      RetireLocked(work, false);
      retiredHere = true;
    } else if (work->owner == &pending_) {
      // The last worker to leave retires it and releases `done`.
      work->cancel.store(true, std::memory_order_release);
      WakeWorkersOf(work);
    }
  }
  if (retiredHere) {
    // The assignment's permits come back; the done semaphore is not used.
    for (int i = 0; i < threadCount_; ++i) permits_.acquire();
    return;
  }
  work->done.acquire();
  std::lock_guard lock(lock_);
  work->Unlink();
}

void CalcThreadPool::WorkerThread() {
  framework::CalcThreadCrashFilter crashFilter;
  platform::LowerCurrentThreadPriority();
  for (;;) {
    permits_.acquire();
    if (stop_.load()) return;
    HomeWork* work = AcquireHomeWork();
    if (work == nullptr) {
      // Given back before the pause: a retiring worker or a stop request
      // waiting to withdraw this permit gets it now, instead of losing the
      // race to this worker's next acquire again and again.
      permits_.release();
      Idle();
      continue;
    }
    if (HasWorkLeft(work)) work->DoWork(&work->cancel, &pendingCount_);
    if (FinishHomeWork(work)) {
      // This turn's permit is one of the T the assignment added; the other
      // T - 1 are in circulation and come back after at most one turn each.
      for (int i = 1; i < threadCount_; ++i) permits_.acquire();
    } else {
      permits_.release();
    }
  }
}

}  // namespace engine
