// The monotonic clock behind every timing of the program.
#pragma once

namespace platform {

// Seconds of a monotonic clock with an arbitrary origin; never goes back.
double MonotonicSeconds();

}  // namespace platform
