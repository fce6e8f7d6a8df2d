// The crash report's file in the private folder. Async-signal-safe.
#pragma once

#include <cstddef>

namespace platform {

// Opens the named report file for appending in the private folder (resolved
// when the handlers were installed), without following a link or blocking,
// writing through to the disk, and only when it is a regular file of ours; -1
// otherwise.
int OpenCrashReportFile(const char* name);
void WriteCrashReportText(int file, const char* text, size_t length);
void CloseCrashReportFile(int file);

}  // namespace platform
