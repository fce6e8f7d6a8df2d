/*
 * Fills both facts from one stat call, which follows symbolic links.
 */
#include "platform/FileFacts.h"

#include <sys/stat.h>

namespace platform {

bool GetFileFacts(const char* path, FileFacts* facts) {
  struct stat status {};
  // On failure *facts keeps its old values.
  if (::stat(path, &status) != 0) return false;
  facts->size = int64_t(status.st_size);
  facts->modifiedUtcSeconds = int64_t(status.st_mtim.tv_sec);
  return true;
}

}  // namespace platform
