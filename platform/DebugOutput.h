// The "debugger output": where trace lines go. Lines are written to standard
// error when the environment sets KELVANE_DEBUG_OUTPUT=1 at start-up and are
// dropped otherwise; tests install a hook to capture them.
#pragma once

#include <cstddef>

namespace platform {

using DebugOutputHook = void (*)(const char* text, size_t length);

// Sends text as it stands (no line ending is added). Safe on any thread,
// before main and during static destruction.
void WriteDebugOutput(const char* text, size_t length);

// A non-null hook receives every text instead of the default sink; null
// restores the default.
void SetDebugOutputHook(DebugOutputHook hook);

}  // namespace platform
