#include "framework/VerticalBlank.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace framework {

namespace {
constinit std::atomic<VerticalBlankWaiter> g_waiter{nullptr};
}  // namespace

void SetVerticalBlankWaiter(VerticalBlankWaiter waiter) {
  g_waiter.store(waiter, std::memory_order_release);
}

void WaitForVerticalBlank() {
  const VerticalBlankWaiter waiter = g_waiter.load(std::memory_order_acquire);
  if (waiter && waiter()) return;
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace framework
