#include "platform/CrashSignalGuard.h"

#include <fcntl.h>
#include <pthread.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <ucontext.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>

#include "platform/CrashFacts.h"
#include "platform/CrashReportFile.h"
#include "platform/PrivateFolder.h"

namespace platform {
namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// Room for the reporter, sanitizer-instrumented frames included.
constexpr size_t kAlternateStackSize = 256 * 1024;
// How far below a thread's stack a fault still counts as running off its end
// (the kernel keeps a gap of this order below the main thread's stack).
constexpr uint64_t kStackOverflowWindow = 1024 * 1024;
// A dying thread waits this many 10 ms steps for another thread's report.
constexpr int kReportWaitSteps = 1000;

constinit std::atomic<bool> g_installed{false};
constinit std::atomic<CrashReporter> g_reporter{nullptr};
constinit std::atomic<int> g_reportsInProgress{0};
constinit std::atomic<bool> g_terminating{false};
std::terminate_handler g_previousTerminate = nullptr;
// What each signal did before: the default action in a plain program, a
// sanitizer's own report in an instrumented one.
struct sigaction g_previousActions[std::size(kCrashSignals)];

// Filled once when the handlers are installed; read by the handler.
char g_programPath[4096] = "Unknown";
char g_userName[201] = "Unknown";
constinit CrashFacts g_facts{g_programPath, g_userName, 1, 0};
char g_reportFolder[4096];
bool g_haveReportFolder = false;
uint64_t g_pageSize = 4096;

// Per thread: the guard's label (null: not reported), the alternate stack the
// outermost guard set up, the one it replaced, and the low end of the stack.
constinit thread_local const char* t_label = nullptr;
constinit thread_local void* t_alternateStack = nullptr;
constinit thread_local stack_t t_previousAlternateStack{};
constinit thread_local uint64_t t_stackLow = 0;

void CopyText(char* target, size_t size, const char* text) {
  const size_t length = std::min(std::strlen(text), size - 1);
  std::memcpy(target, text, length);
  target[length] = '\0';
}

void GatherFacts() {
  const ssize_t length = ::readlink("/proc/self/exe", g_programPath, sizeof g_programPath - 1);
  if (length > 0) g_programPath[length] = '\0';

  passwd entry{};
  passwd* found = nullptr;
  char names[4096];
  if (::getpwuid_r(::geteuid(), &entry, names, sizeof names, &found) == 0 && found &&
      found->pw_name && found->pw_name[0]) {
    CopyText(g_userName, sizeof g_userName, found->pw_name);
  }

  const long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
  g_facts.processors = processors > 0 ? int(processors) : 1;
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pageSize > 0) g_pageSize = uint64_t(pageSize);
  if (pages > 0 && pageSize > 0) {
    constexpr int64_t kMiB = 1024 * 1024;
    g_facts.physicalMemoryMiB = (int64_t(pages) * pageSize + kMiB - 1) / kMiB;
  }
  g_haveReportFolder = PrivateFolderPath(g_reportFolder, sizeof g_reportFolder);
}

// An abort that comes from an exception nobody caught is told apart from
// other aborts.
[[noreturn]] void MarkTermination() {
  g_terminating.store(true, std::memory_order_relaxed);
  if (g_previousTerminate) g_previousTerminate();
  std::abort();
}

bool IsStackOverflow(uint64_t address) {
  const uint64_t low = t_stackLow;
  return low != 0 && address < low + g_pageSize && address + kStackOverflowWindow >= low;
}

uint32_t FaultCode(int signal, int code, uint64_t address) {
  const bool fault = code > 0;  // raised by the processor, not sent
  switch (signal) {
    case SIGSEGV:
      return fault && IsStackOverflow(address) ? kFaultStackOverflow : kFaultAccessViolation;
    case SIGBUS:
      return code == BUS_ADRALN ? 0x80000002 /* misalignment */ : 0xC0000006 /* in-page error */;
    case SIGFPE: {
      static constexpr struct {
        int code;
        uint32_t fault;
      } kFloatingFaults[] = {
          {FPE_INTDIV, 0xC0000094}, {FPE_INTOVF, 0xC0000095}, {FPE_FLTDIV, 0xC000008E},
          {FPE_FLTOVF, 0xC0000091}, {FPE_FLTUND, 0xC0000093}, {FPE_FLTRES, 0xC000008F},
          {FPE_FLTINV, 0xC0000090}, {FPE_FLTSUB, 0xC000008C},
      };
      for (const auto& entry : kFloatingFaults) {
        if (entry.code == code) return entry.fault;
      }
      return kFaultUnknown;
    }
    case SIGILL:
      return code == ILL_PRVOPC ? 0xC0000096 /* privileged */ : 0xC000001D /* illegal */;
    case SIGABRT:
      return g_terminating.load(std::memory_order_relaxed) ? 0xE06D7363 /* C++ exception */
                                                           : kFaultUnknown;
  }
  return kFaultUnknown;
}

CrashInfo DescribeFault(int signal, const siginfo_t* info, const ucontext_t* context) {
  const greg_t* r = context->uc_mcontext.gregs;
  CrashInfo crash{};
  crash.signal = signal;
  crash.dataAddress = uint64_t(uintptr_t(info->si_addr));
  crash.faultCode = FaultCode(signal, info->si_code, crash.dataAddress);
  // A general-protection fault (a non-canonical address, a privileged
  // instruction) comes as SI_KERNEL with a null si_addr: the address is unknown.
  crash.hasDataAddress =
      (signal == SIGSEGV || signal == SIGBUS) && info->si_code > 0 && info->si_code != SI_KERNEL;
  crash.isWrite = (r[REG_ERR] & 2) != 0;  // the page-fault error code's write bit
  crash.registers = {
      uint64_t(r[REG_RAX]), uint64_t(r[REG_RBX]), uint64_t(r[REG_RCX]),
      uint64_t(r[REG_RDX]), uint64_t(r[REG_RSI]), uint64_t(r[REG_RDI]),
      uint64_t(r[REG_RBP]), uint64_t(r[REG_RSP]), uint64_t(r[REG_R8]),
      uint64_t(r[REG_R9]),  uint64_t(r[REG_R10]), uint64_t(r[REG_R11]),
      uint64_t(r[REG_R12]), uint64_t(r[REG_R13]), uint64_t(r[REG_R14]),
      uint64_t(r[REG_R15]), uint64_t(r[REG_RIP]), uint64_t(uint32_t(r[REG_EFL])),
  };
  return crash;
}

void HandleCrashSignal(int signal, siginfo_t* info, void* context) {
  const int savedErrno = errno;
  const CrashReporter reporter = g_reporter.load(std::memory_order_acquire);
  if (t_label && reporter) {
    g_reportsInProgress.fetch_add(1);
    reporter(DescribeFault(signal, info, static_cast<const ucontext_t*>(context)), t_label);
    g_reportsInProgress.fetch_sub(1);
  }
  // The process must not die while another thread is still writing its report.
  for (int step = 0; step < kReportWaitSteps && g_reportsInProgress.load() > 0; ++step) {
    const timespec pause{0, 10'000'000};
    ::nanosleep(&pause, nullptr);
  }
  // Hand the signal on to what was there before us. A fault recurs when the
  // instruction runs again; a signal that was sent is sent again (it stays
  // pending until the handler returns).
  for (size_t i = 0; i < std::size(kCrashSignals); ++i) {
    if (kCrashSignals[i] == signal) ::sigaction(signal, &g_previousActions[i], nullptr);
  }
  if (info->si_code <= 0) ::raise(signal);
  errno = savedErrno;
}

void InstallHandlers(CrashReporter reporter) {
  if (g_installed.exchange(true)) return;
  GatherFacts();
  g_reporter.store(reporter, std::memory_order_release);
  g_previousTerminate = std::set_terminate(MarkTermination);

  struct sigaction action {};
  action.sa_sigaction = HandleCrashSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  // A fault inside the handler ends the process at once instead of nesting.
  sigemptyset(&action.sa_mask);
  for (const int signal : kCrashSignals) sigaddset(&action.sa_mask, signal);
  for (size_t i = 0; i < std::size(kCrashSignals); ++i) {
    ::sigaction(kCrashSignals[i], &action, &g_previousActions[i]);
  }
}

uint64_t ThreadStackLow() {
  pthread_attr_t attributes;
  if (::pthread_getattr_np(::pthread_self(), &attributes) != 0) return 0;
  void* low = nullptr;
  size_t size = 0;
  const bool known = ::pthread_attr_getstack(&attributes, &low, &size) == 0;
  ::pthread_attr_destroy(&attributes);
  return known ? uint64_t(uintptr_t(low)) : 0;
}

}  // namespace

CrashSignalGuard::CrashSignalGuard(const char* threadLabel, CrashReporter reporter)
    : previousLabel_(t_label), ownsStack_(t_alternateStack == nullptr) {
  InstallHandlers(reporter);
  if (ownsStack_) {
    void* stack = ::mmap(nullptr, kAlternateStackSize, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack != MAP_FAILED) {
      stack_t alternate{};
      alternate.ss_sp = stack;
      alternate.ss_size = kAlternateStackSize;
      if (::sigaltstack(&alternate, &t_previousAlternateStack) == 0) {
        t_alternateStack = stack;
      } else {
        ::munmap(stack, kAlternateStackSize);
      }
    }
    t_stackLow = ThreadStackLow();
  }
  t_label = threadLabel;
}

CrashSignalGuard::~CrashSignalGuard() {
  t_label = previousLabel_;
  if (!ownsStack_) return;
  t_stackLow = 0;
  if (t_alternateStack) {
    ::sigaltstack(&t_previousAlternateStack, nullptr);
    ::munmap(t_alternateStack, kAlternateStackSize);
    t_alternateStack = nullptr;
  }
}

const CrashFacts& GetCrashFacts() {
  return g_facts;
}

int OpenCrashReportFile(const char* name) {
  if (!g_haveReportFolder) return -1;
  // Non-blocking, so that a FIFO of that name cannot hold the dying process
  // in open; it is then refused as not a regular file.
  const int file = OpenFileInPrivateFolder(g_reportFolder, name,
                                           O_WRONLY | O_APPEND | O_CREAT | O_DSYNC | O_NONBLOCK);
  if (file < 0) return -1;
  struct stat status {};
  if (::fstat(file, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) {
    ::close(file);
    return -1;
  }
  return file;
}

void WriteCrashReportText(int file, const char* text, size_t length) {
  while (length > 0) {
    const ssize_t written = ::write(file, text, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text += written;
    length -= size_t(written);
  }
}

void CloseCrashReportFile(int file) {
  ::close(file);
}

}  // namespace platform
