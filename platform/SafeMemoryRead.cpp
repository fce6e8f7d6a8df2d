/*
 * Copies this process's memory through the kernel, so an unmapped address comes back as an error
 * or a short count instead of a signal.
 */
#include "platform/SafeMemoryRead.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>
#include <cerrno>
#include <cstdint>

namespace platform {

size_t ReadMemorySafely(const void* address, void* buffer, size_t size) {
  iovec local{buffer, size};
  iovec remote{const_cast<void*>(address), size};
  const ssize_t got = ::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0);
  if (got >= 0) return size_t(got);
  // Only a missing or forbidden call is worth the second way; after other errors, such as a bad
  // address, nothing counts as read.
  if (errno != ENOSYS && errno != EPERM) return 0;
  // Where that call is filtered out, the memory file serves the same way.
  const int memory = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
  if (memory < 0) return 0;
  size_t done = 0;
  while (done < size) {
    const ssize_t part = ::pread(memory, static_cast<char*>(buffer) + done, size - done,
                                 off_t(uintptr_t(address) + done));
    if (part <= 0) break;
    done += size_t(part);
  }
  ::close(memory);
  return done;
}

}  // namespace platform
