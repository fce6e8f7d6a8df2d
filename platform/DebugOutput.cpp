#include "platform/DebugOutput.h"

#include <unistd.h>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

constinit std::atomic<DebugOutputHook> g_hook{nullptr};

bool DefaultSinkEnabled() {
  const char* flag = std::getenv("KELVANE_DEBUG_OUTPUT");
  return flag && std::strcmp(flag, "1") == 0;
}

}  // namespace

void WriteDebugOutput(const char* text, size_t length) {
  if (DebugOutputHook hook = g_hook.load(std::memory_order_acquire)) {
    hook(text, length);
    return;
  }
  if (!DefaultSinkEnabled()) return;
  while (length > 0) {
    const ssize_t written = ::write(STDERR_FILENO, text, length);
    if (written <= 0) return;
    text += written;
    length -= size_t(written);
  }
}

void SetDebugOutputHook(DebugOutputHook hook) {
  g_hook.store(hook, std::memory_order_release);
}

}  // namespace platform
