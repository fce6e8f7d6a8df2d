// How calculation workers that find nothing to take from a grid wait for
// work without polling: a worker notes the generation, looks for work, and
// when it finds none waits until the generation moves on. Whoever changes
// what there is to take (a block given back or offered for sharing, a
// single cell queued or finished, the end of a phase, a stop) moves it on.
// Moving it on costs one atomic increment while nobody waits.
#pragma once

#include <x86intrin.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace engine {

class WorkSignal {
 public:
  static constexpr auto kForever = std::chrono::steady_clock::duration::max();
  // How long a waiter spins before it sleeps: some 20 microseconds.
  static constexpr uint64_t kSpinCycles = 50000;

  // Any thread.
  uint64_t Generation() const { return generation_.load(std::memory_order_seq_cst); }

  // Any thread.
  void Notify() {
    generation_.fetch_add(1, std::memory_order_seq_cst);
    // Both sides are sequentially consistent: a waiter this load misses has
    // not yet read the generation, and reads the new one before sleeping.
    if (waiters_.load(std::memory_order_seq_cst) == 0) return;
    std::lock_guard lock(lock_);
    wake_.notify_all();
  }

  // Returns once the generation differs from `seen`, or when `limit` has
  // passed (never for kForever); false in that case.
  bool Wait(uint64_t seen, std::chrono::steady_clock::duration limit) {
    const auto moved = [&] { return generation_.load(std::memory_order_seq_cst) != seen; };
    // Work mostly comes back within microseconds (a cell finished, a part of
    // a block taken back), sooner than a sleep and a wake-up through the
    // kernel take; a notifier that finds no sleeper makes no system call.
    const uint64_t spinEnd = __rdtsc() + kSpinCycles;
    do {
      if (moved()) return true;
      _mm_pause();
    } while (__rdtsc() < spinEnd);
    waiters_.fetch_add(1, std::memory_order_seq_cst);
    bool result = true;
    {
      std::unique_lock lock(lock_);
      if (limit == kForever) {
        wake_.wait(lock, moved);
      } else {
        result = wake_.wait_for(lock, limit, moved);
      }
    }
    waiters_.fetch_sub(1, std::memory_order_seq_cst);
    return result;
  }

 private:
  std::atomic<uint64_t> generation_{0};
  std::atomic<int> waiters_{0};
  std::mutex lock_;  // a leaf, held only to go to sleep and to wake sleepers
  std::condition_variable wake_;
};

}  // namespace engine
