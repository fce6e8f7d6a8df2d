// A lock for sections of a few dozen instructions that every worker enters
// at a high rate (the single-cell phase's queue). A std::mutex sends its
// waiters to sleep in the kernel and wakes them through it, which costs far
// more than such a section holds; a waiter here spins instead, and yields
// its processor only after a while, in case the holder lost its own.
#pragma once

#include <x86intrin.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace engine {

class SpinLock {
 public:
  void lock() {
    int spins = 0;
    int pauses = 1;
    while (locked_.exchange(true, std::memory_order_acquire)) {
      // Waiters that back off, each a little longer, do not all rush at the
      // lock the moment it is free.
      while (locked_.load(std::memory_order_relaxed)) {
        if (++spins < kSpinsBeforeYield) {
          for (int i = 0; i < pauses; ++i) _mm_pause();
          pauses = std::min(2 * pauses, kMostPauses);
        } else {
          std::this_thread::yield();
        }
      }
    }
  }
  void unlock() { locked_.store(false, std::memory_order_release); }

 private:
  static constexpr int kSpinsBeforeYield = 1000;
  static constexpr int kMostPauses = 64;

  std::atomic<bool> locked_{false};
};

}  // namespace engine
