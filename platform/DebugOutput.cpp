#include "platform/DebugOutput.h"

#include <unistd.h>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

constinit std::atomic<DebugOutputHook> g_hook{nullptr};

// The crash handler writes here, and getenv is no call for a signal handler
// (another thread may be changing the environment), so the switch is read
// once, during start-up.
constinit std::atomic<int> g_defaultSink{-1};  // -1: not read yet

bool DefaultSinkEnabled() {
  int enabled = g_defaultSink.load(std::memory_order_relaxed);
  if (enabled < 0) {
    const char* flag = std::getenv("KELVANE_DEBUG_OUTPUT");
    enabled = flag && std::strcmp(flag, "1") == 0;
    g_defaultSink.store(enabled, std::memory_order_relaxed);
  }
  return enabled == 1;
}

[[maybe_unused]] const bool g_sinkReadAtStart = DefaultSinkEnabled();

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
