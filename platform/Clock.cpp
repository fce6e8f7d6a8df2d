/*
 * Turns clock_gettime readings into seconds, fractional or whole.
 */
#include "platform/Clock.h"

#include <time.h>

namespace platform {

double MonotonicSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // 2 s and 500000000 ns give 2.5.
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

int64_t UtcNowSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return int64_t(now.tv_sec);
}

}  // namespace platform
