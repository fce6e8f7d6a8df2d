// How much memory this process can have: for a program that sizes a store
// by its input, the ceiling under which it may let the input decide.
#pragma once

#include <cstdint>

namespace platform {

// The machine's physical memory, or less where the process is held to less:
// the room left under its address-space limit, or under the memory limit of
// its control group and the groups above it. 0 when not even the physical
// memory can be read.
uint64_t UsableMemoryBytes();

}  // namespace platform
