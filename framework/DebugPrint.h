// The program's trace lines, sent to the debugger output.
#pragma once

#include "framework/PrintfFormat.h"

namespace framework {

// Formats a trace line (cut at 1023 characters), ends it with "\r\n" instead
// of a final "\n" and sends it to the debugger output.
void DebugPrint(const char* format, ...) KELVANE_PRINTF(1, 2);

}  // namespace framework
