// Reading memory that may not be mapped without faulting, for the crash
// report's code and stack dumps. Async-signal-safe.
#pragma once

#include <cstddef>

namespace platform {

// Copies up to size bytes from address without faulting; returns how many
// leading bytes could be read.
size_t ReadMemorySafely(const void* address, void* buffer, size_t size);

}  // namespace platform
