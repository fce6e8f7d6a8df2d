// The crash report: when a fault ends the program on a guarded thread (the
// main thread or a calculation worker), a plain-text report is appended to
// "errorlog.txt" in the user's private folder (platform/PrivateFolder.h), and
// the process then dies by the same signal. The report names the fault, the
// module and thread, the machine, the registers, the code bytes at the
// faulting instruction, the top of the stack and the mapped modules. Only the
// first fault of a process is reported.
//
//   int main(int argc, char** argv) {
//     MainThreadCrashFilter crashFilter;  // for the whole of main
//     ...
//   }
//   void Worker() {
//     CalcThreadCrashFilter crashFilter;  // first thing in each worker body
//     ...
//   }
#pragma once

#include <cstdint>

#include "platform/CrashSignalGuard.h"

namespace framework {

// Writes the report of the fault, once per process: the first call takes a
// process-wide flag before anything else, later calls return at once. Runs
// inside the signal handler. Returns 0.
int WriteCrashReport(const platform::CrashInfo& info, const char* threadLabel);

// The exception's name in the report ("an Access Violation"), "Unknown
// exception type" for a code the table does not know.
const char* ExceptionCodeName(uint32_t code);

// While one of these lives, a fault on its thread is reported under its label.
class MainThreadCrashFilter {
 public:
  MainThreadCrashFilter() : guard_("Main Thread", WriteCrashReport) {}

 private:
  platform::CrashSignalGuard guard_;
};

class CalcThreadCrashFilter {
 public:
  CalcThreadCrashFilter() : guard_("Calc Thread", WriteCrashReport) {}

 private:
  platform::CrashSignalGuard guard_;
};

}  // namespace framework
