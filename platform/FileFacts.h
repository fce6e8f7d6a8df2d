// Size and last-write time of a file. Async-signal-safe.
#pragma once

#include <cstdint>

namespace platform {

struct FileFacts {
  int64_t size;
  int64_t modifiedUtcSeconds;
};
bool GetFileFacts(const char* path, FileFacts* facts);

}  // namespace platform
