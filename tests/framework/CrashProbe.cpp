// A program that faults in the way its argument names, under the crash
// filters, for the crash report tests. The faults are written in assembly so
// that neither the optimiser nor the sanitizers step in before the processor
// does, and so that the test knows the faulting instruction's bytes.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <latch>
#include <stdexcept>
#include <thread>

#include "framework/CrashReport.h"

using namespace framework;

namespace {

// movl $0x2a, (%rax): bytes c7 00 2a 00 00 00.
__attribute__((noinline)) void WriteTo(uint64_t address) {
  asm volatile("movl $0x2a, (%%rax)" : : "a"(address) : "memory");
}

// Leaves words on the stack, just above the faulting frame, that the test
// finds in the dump.
__attribute__((noinline)) void WriteToBelowMarker(uint64_t address) {
  volatile uint32_t marker[2] = {0xC0FFEE01, 0xC0FFEE01};
  WriteTo(address);
  asm volatile("" : : "r"(marker) : "memory");  // keeps the frame beyond the call
}

__attribute__((noinline)) void ReadFrom(uint64_t address) {
  uint32_t value;
  asm volatile("movl (%%rax), %0" : "=r"(value) : "a"(address) : "memory");
}

// idivl %ecx: bytes f7 f9.
__attribute__((noinline)) void DivideByZero() {
  int32_t dividend = 7;
  asm volatile("cltd\n\tidivl %%ecx" : "+a"(dividend) : "c"(0) : "rdx");
}

// ud2: bytes 0f 0b.
__attribute__((noinline)) void IllegalInstruction() {
  asm volatile("ud2");
}

volatile bool g_neverTrue = false;

__attribute__((noinline)) int Recurse(int depth) {
  volatile char frame[512];
  frame[0] = char(depth);
  if (g_neverTrue) return 0;
  return Recurse(depth + 1) + frame[0];
}

// Reading a mapped page past the end of its file raises SIGBUS.
void ReadPastEndOfFile() {
  char path[] = "/tmp/crash_probe_XXXXXX";
  const int file = mkstemp(path);
  if (file < 0) return;
  unlink(path);
  const auto* page =
      static_cast<const volatile char*>(mmap(nullptr, 4096, PROT_READ, MAP_SHARED, file, 0));
  if (page == MAP_FAILED) return;
  std::printf("%d\n", page[0]);
}

// Calls the report twice with a made-up fault, outside any signal handler.
void ReportTwice() {
  uint64_t stackWord = 0;
  platform::CrashInfo info{};
  info.signal = 8;
  info.faultCode = 0xC0000094;
  info.registers.rip = reinterpret_cast<uint64_t>(&ReportTwice);
  info.registers.rsp = reinterpret_cast<uint64_t>(&stackWord);
  WriteCrashReport(info, "Main Thread");
  WriteCrashReport(info, "Main Thread");
}

void FaultOnWorkers(int workers, bool guarded) {
  std::latch start(workers);
  auto body = [&](int index) {
    if (guarded) {
      CalcThreadCrashFilter crashFilter;
      start.arrive_and_wait();
      WriteTo(0x10 + 8 * uint64_t(index));
    } else {
      start.arrive_and_wait();
      WriteTo(0x10);
    }
  };
  std::thread first(body, 0);
  std::thread second;
  if (workers > 1) second = std::thread(body, 1);
  first.join();
  if (second.joinable()) second.join();
}

// A handler that was there before the crash filter: it hears of the fault
// after the report and then lets it end the process.
void PreviousHandler(int signal) {
  static constexpr char kNote[] = "previous handler ran\n";
  write(STDERR_FILENO, kNote, sizeof kNote - 1);
  std::signal(signal, SIG_DFL);
}

}  // namespace

int main(int argc, char** argv) {
  const char* mode = argc > 1 ? argv[1] : "";
  if (std::strcmp(mode, "chained") == 0) std::signal(SIGSEGV, PreviousHandler);
  MainThreadCrashFilter crashFilter;
  if (std::strcmp(mode, "write") == 0) WriteToBelowMarker(0x10);
  if (std::strcmp(mode, "chained") == 0) WriteTo(0x10);
  if (std::strcmp(mode, "read") == 0) ReadFrom(0x18);
  if (std::strcmp(mode, "noncanonical") == 0) ReadFrom(0x8000000000000000);
  if (std::strcmp(mode, "divide") == 0) DivideByZero();
  if (std::strcmp(mode, "illegal") == 0) IllegalInstruction();
  if (std::strcmp(mode, "abort") == 0) std::abort();
  if (std::strcmp(mode, "throw") == 0) throw std::runtime_error("nobody catches this");
  if (std::strcmp(mode, "stack") == 0) return Recurse(0);
  if (std::strcmp(mode, "bus") == 0) ReadPastEndOfFile();
  if (std::strcmp(mode, "worker") == 0) FaultOnWorkers(1, true);
  if (std::strcmp(mode, "two-workers") == 0) FaultOnWorkers(2, true);
  if (std::strcmp(mode, "unguarded-worker") == 0) FaultOnWorkers(1, false);
  if (std::strcmp(mode, "report-twice") == 0) ReportTwice();
  return 0;
}
