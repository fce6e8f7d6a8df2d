#include "framework/VerticalBlank.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <thread>

namespace framework {

namespace {

using Clock = std::chrono::steady_clock;

// Rates outside this range are not a display's: a wrong report is not
// followed.
constexpr double kLowestRate = 1.0;
constexpr double kHighestRate = 1000.0;

constinit std::atomic<VerticalBlankWaiter> g_waiter{nullptr};
constinit std::atomic<RefreshRateQuery> g_rateQuery{nullptr};
constinit std::atomic<FrameTime (*)()> g_now{nullptr};
constinit std::atomic<void (*)(FrameTime)> g_sleepUntil{nullptr};

FrameTime Now() {
  const auto now = g_now.load(std::memory_order_acquire);
  return now ? now() : Clock::now();
}

void SleepUntil(FrameTime when) {
  const auto sleepUntil = g_sleepUntil.load(std::memory_order_acquire);
  if (sleepUntil) {
    sleepUntil(when);
  } else {
    std::this_thread::sleep_until(when);
  }
}

}  // namespace

void SetVerticalBlankWaiter(VerticalBlankWaiter waiter) {
  g_waiter.store(waiter, std::memory_order_release);
}

void SetRefreshRateQuery(RefreshRateQuery query) {
  g_rateQuery.store(query, std::memory_order_release);
}

void SetFrameClock(FrameClock clock) {
  g_now.store(clock.now, std::memory_order_release);
  g_sleepUntil.store(clock.sleepUntil, std::memory_order_release);
}

FrameTime NextRefresh(FrameTime now, FrameTime origin, double hz) {
  const int64_t period = std::max<int64_t>(std::llround(1e9 / hz), 1);
  const int64_t since = std::chrono::duration_cast<std::chrono::nanoseconds>(now - origin).count();
  int64_t passed = since / period;
  if (since % period < 0) --passed;  // floor, also before the origin
  return origin + std::chrono::nanoseconds((passed + 1) * period);
}

void WaitForVerticalBlank() {
  const VerticalBlankWaiter waiter = g_waiter.load(std::memory_order_acquire);
  if (waiter && waiter()) return;
  const RefreshRateQuery query = g_rateQuery.load(std::memory_order_acquire);
  const double hz = query ? query() : 0.0;
  if (hz >= kLowestRate && hz <= kHighestRate) {
    // The emulated refreshes fall on one grid for the whole run, so that
    // consecutive frames land one refresh apart whatever drawing them took.
    SleepUntil(NextRefresh(Now(), FrameTime(), hz));
    return;
  }
  SleepUntil(Now() + std::chrono::milliseconds(1));
}

}  // namespace framework
