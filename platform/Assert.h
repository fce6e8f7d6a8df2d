// KELVANE_ASSERT(condition): a precondition or invariant that is cheap to
// check, checked in debug builds (no NDEBUG) and in the sanitizer builds
// (__SANITIZE_ADDRESS__, __SANITIZE_THREAD__). There a failure names the
// condition and its place on the standard error and aborts, so that the
// sanitizer or the debugger shows the caller; in release builds the condition
// is not evaluated. Header only, so that code compiled into the plug-ins
// states its contracts too without linking anything.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace platform {

[[noreturn]] inline void AssertionFailed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: contract broken: %s\n", file, line, condition);
  std::fflush(stderr);
  std::abort();
}

}  // namespace platform

#if !defined(NDEBUG) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KELVANE_ASSERT(condition) \
  ((condition) ? void(0) : ::platform::AssertionFailed(#condition, __FILE__, __LINE__))
#else
#define KELVANE_ASSERT(condition) void(sizeof(!(condition)))
#endif
