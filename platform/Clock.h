// The monotonic clock behind every timing of the program.
#pragma once

#include <cstdint>

namespace platform {

// Seconds of a monotonic clock with an arbitrary origin; never goes back.
double MonotonicSeconds();

// Seconds since 1970 of the real-time clock, UTC. Async-signal-safe.
int64_t UtcNowSeconds();

}  // namespace platform
