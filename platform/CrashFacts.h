// What the crash report tells about the process and the machine, gathered
// when the first CrashSignalGuard installs the handlers. Async-signal-safe.
#pragma once

#include <cstdint>

namespace platform {

// Facts about the process and the machine, gathered when the handlers are
// installed, because their sources are not safe inside a signal handler.
struct CrashFacts {
  const char* programPath;  // "Unknown" when it cannot be had
  const char* userName;     // "Unknown" when it cannot be had
  int processors;
  int64_t physicalMemoryMiB;  // rounded up
};
const CrashFacts& GetCrashFacts();

}  // namespace platform
