// The machinery under the crash report: handlers for the signals that end the
// program on a fault (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT), run on an
// alternate stack of the faulting thread. A thread that holds a
// CrashSignalGuard has its faults described to the program's reporter; then
// the signal goes on to the action it had before the handlers were installed:
// the default action, so the process dies by the same signal (or, in a
// sanitizer build, the sanitizer's own report). The reporter runs inside the
// signal handler and may use only async-signal-safe calls, such as those of
// CrashFacts.h, SafeMemoryRead.h, MappedModules.h, FileFacts.h and
// CrashReportFile.h.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Fault codes, named after the exceptions the report's table knows.
inline constexpr uint32_t kFaultAccessViolation = 0xC0000005;
inline constexpr uint32_t kFaultStackOverflow = 0xC00000FD;
inline constexpr uint32_t kFaultUnknown = 0;

struct CrashRegisters {
  uint64_t rax, rbx, rcx, rdx, rsi, rdi, rbp, rsp;
  uint64_t r8, r9, r10, r11, r12, r13, r14, r15;
  uint64_t rip, eflags;
};

struct CrashInfo {
  int signal;
  uint32_t faultCode;   // the exception code the signal stands for
  bool hasDataAddress;  // the fault names the data address it touched
  bool isWrite;         // ... and whether it wrote there
  uint64_t dataAddress;
  CrashRegisters registers;  // of the faulting thread; rip is the faulting instruction
};

// Called on the faulting thread with the guard's label; returns 0.
using CrashReporter = int (*)(const CrashInfo& info, const char* threadLabel);

// Guards the calling thread while it lives: gives the thread an alternate
// signal stack (so that a stack overflow can be reported too) and a label.
// The first guard of the process installs the handlers with the reporter;
// the reporter of later guards is ignored. Guards may nest on one thread.
class CrashSignalGuard {
 public:
  CrashSignalGuard(const char* threadLabel, CrashReporter reporter);
  ~CrashSignalGuard();
  CrashSignalGuard(const CrashSignalGuard&) = delete;
  CrashSignalGuard& operator=(const CrashSignalGuard&) = delete;

 private:
  const char* previousLabel_;
  bool ownsStack_;  // the outermost guard of the thread sets the stack up
};

}  // namespace platform
