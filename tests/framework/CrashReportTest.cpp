// Runs crash_probe, which faults in a chosen way under the crash filters,
// and reads the report it leaves in its private folder.
#include "framework/CrashReport.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "TempFolder.h"

namespace framework {

namespace {

namespace fs = std::filesystem;

// Opens each report, so counting it in the file counts the reports.
const std::string kSeparator = "<" + std::string(63, '-') + ">";

// A fresh folder that stands in for the child's XDG_RUNTIME_DIR.
class RuntimeFolder {
 public:
  const std::string& Path() const { return folder_.Path(); }
  // The probe creates the kelvane folder itself unless a test has put one there first.
  std::string ReportPath() const { return folder_ / "kelvane/errorlog.txt"; }

 private:
  TempFolder folder_{"crash"};
};

// Binary mode keeps the CR LF pairs for the line checks. A file that cannot be opened reads as an
// empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct ProbeRun {
  // The raw value from waitpid; take it apart with WIFSIGNALED, WTERMSIG and the like.
  int status = 0;
  std::string errors;  // the child's standard error, where its debug output goes
};

// Runs the probe to its end in a child process. Environment, limits and standard error are changed
// after the fork, so the test process keeps its own.
ProbeRun RunProbe(const char* mode, const RuntimeFolder& folder) {
  const std::string errorsPath = folder.Path() + "/stderr.txt";
  const pid_t child = fork();
  if (child == 0) {
    // The probes are meant to die, so no core files are wanted from them.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    // Truncating means that a second run in the same folder leaves only its own messages here.
    const int errors = open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(errors, STDERR_FILENO);
    setenv("XDG_RUNTIME_DIR", folder.Path().c_str(), 1);
    setenv("KELVANE_DEBUG_OUTPUT", "1", 1);
    // In a sanitizer build the sanitizer would otherwise take the signal
    // after the report and end the process with its own exit code.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    // The sanitizer lets a later option override an earlier one, so these are appended to whatever
    // the environment already holds.
    const std::string options = std::string(sanitizer ? sanitizer : "") +
                                ":handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0";
    setenv("ASAN_OPTIONS", options.c_str(), 1);
    // A probe that hangs instead of dying fails its test rather than stalling it.
    alarm(60);
    // A pending alarm survives exec, so it keeps counting in the probe. A hang then ends in
    // SIGALRM, a signal no fault case expects.
    execl(CRASH_PROBE, CRASH_PROBE, mode, static_cast<char*>(nullptr));
    // Reached only if exec fails. _exit skips the exit handlers and buffered output copied from
    // the test process, and the normal exit fails the callers' WIFSIGNALED checks.
    _exit(127);
  }
  ProbeRun run;
  // Waiting first ensures that the probe has finished writing its messages before they are read.
  waitpid(child, &run.status, 0);
  run.errors = ReadFile(errorsPath);
  return run;
}

int Occurrences(const std::string& text, const std::string& part) {
  int count = 0;
  // Moves on by one character, so overlapping matches would count; the separator cannot overlap
  // itself, as "<" occurs only at its start.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// The report's text between CR LF line ends; fails on any other byte than
// printable ASCII, tabs and CR LF pairs.
std::vector<std::string> SplitLines(const std::string& report) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < report.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(report[i]);
    if (c == '\r') {
      EXPECT_TRUE(i + 1 < report.size() && report[i + 1] == '\n') << "lone CR at " << i;
      lines.push_back(report.substr(start, i - start));
      // Steps over the LF as well. In "ab\r\ncd" the CR is at 2, i moves to 3 and the next line
      // starts at 4.
      start = ++i + 1;
    } else {
      // A LF without a CR before it ends up here and fails as an unprintable byte.
      EXPECT_TRUE(c == '\t' || (c >= 0x20 && c < 0x7f)) << "byte " << int(c) << " at " << i;
    }
  }
  // Text after the last CR LF is not added to lines; it shows only as a start that falls short of
  // the size.
  EXPECT_EQ(start, report.size()) << "the report does not end with CR LF";
  return lines;
}

// One row of the fault table: the argument for the probe, the signal that must end it and the
// texts its report must hold.
struct FaultCase {
  const char* mode;
  int signal;
  const char* exceptionName;
  const char* threadLabel;
  const char* moduleName;   // where the faulting instruction lies; null: not checked
  const char* accessWhere;  // how the access-violation line starts; null: no such line
  const char* codeBytes;    // start of the code bytes, null: not checked
};

// Walks the report's lines in order, checking each line's form and the
// values the fault case knows.
void CheckReport(const std::string& report, const FaultCase& fault) {
  SCOPED_TRACE(fault.mode);
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  ASSERT_EQ(report.rfind("\r\n\r\n\r\n\r\n" + kSeparator + "\r\n\r\n", 0), 0u);
  const std::vector<std::string> lines = SplitLines(report);
  size_t at = 6;  // after the four empty lines, the separator and an empty line
  // Past the end it yields an empty string, so a report cut short fails the next check instead of
  // indexing out of range.
  auto next = [&]() -> std::string { return at < lines.size() ? lines[at++] : std::string(); };
  auto expectMatch = [&](const std::string& line, const std::string& pattern) {
    // The whole line has to match. By now at has moved past the line, so the message counts lines
    // from 1.
    EXPECT_TRUE(std::regex_match(line, std::regex(pattern)))
        << "line " << at << ": \"" << line << "\" !~ " << pattern;
  };
  // Holds iterators into the string last matched, so each matched line must be kept in a named
  // variable while its groups are used.
  std::smatch match;

  const std::string heading = next();
  ASSERT_TRUE(std::regex_match(
      heading, match, std::regex("crash_probe caused (.+) in module (.+) at ([0-9A-F]{16})\\.")))
      << heading;
  EXPECT_EQ(match[1], fault.exceptionName);
  if (fault.moduleName) {
    EXPECT_EQ(match[2], fault.moduleName);
  }
  // Copied out because match is reused for the registers, where RIP must equal this address.
  const std::string instruction = match[3];
  EXPECT_EQ(next(), std::string("Exception handler called in ") + fault.threadLabel + ".");
  // Only even seconds are accepted: a time ending in :46 passes, one ending in :47 does not.
  expectMatch(next(), R"(Error occurred at \d{1,2}/\d{1,2}/20\d\d \d\d:\d\d:\d[02468] UTC\.)");
  expectMatch(next(), R"(/.*/crash_probe, run by .+\.)");
  expectMatch(next(), R"([1-9]\d* processor\(s\), type 8664\.)");
  expectMatch(next(), R"([1-9]\d* MBytes physical memory\.)");
  if (fault.accessWhere) {
    EXPECT_EQ(next(), std::string(fault.accessWhere) + " caused an access violation.");
  }

  EXPECT_EQ(next(), "");
  EXPECT_EQ(next(), "Registers:");
  const std::string hex = "([0-9A-F]{16})";
  const std::string first = next();
  ASSERT_TRUE(std::regex_match(
      first, match, std::regex("RAX=" + hex + " RIP=" + hex + " EFLGS=00000000[0-9A-F]{8}")))
      << first;
  EXPECT_EQ(match[2], instruction);
  const std::string second = next();
  ASSERT_TRUE(
      std::regex_match(second, match, std::regex("RBX=" + hex + " RSP=" + hex + " RBP=" + hex)))
      << second;
  // Kept to work out the address at the start of each stack dump line.
  const uint64_t stackPointer = std::stoull(match[2], nullptr, 16);
  expectMatch(next(), "RCX=" + hex + " RSI=" + hex);
  expectMatch(next(), "RDX=" + hex + " RDI=" + hex);
  expectMatch(next(), "R8=" + hex + ", R9=" + hex + ", R10=" + hex + ", R11=" + hex);
  expectMatch(next(), "R12=" + hex + ", R13=" + hex + ", R14=" + hex + ", R15=" + hex);

  EXPECT_EQ(next(), "Bytes at CS:EIP:");
  if (fault.accessWhere) {
    const bool write = std::string(fault.accessWhere).starts_with("Write");
    expectMatch(next(), "Access violation: data address 0x[0-9A-F]{16}");
    EXPECT_EQ(next(), write ? "Illegal write to memory." : "Illegal read from memory.");
  }
  const std::string code = next();
  expectMatch(code, R"(([0-9a-f]{2} |\?\? ){16})");
  if (fault.codeBytes) {
    EXPECT_TRUE(code.starts_with(fault.codeBytes)) << code;
  }

  EXPECT_EQ(next(), "Stack dump:");
  // Eight words a line from the stack pointer up; all 25 lines, or the lines
  // written before an unreadable word and a note in place of the rest.
  int stackLines = 0;
  // Stops at the note, at the empty line after a full dump or at the end of the report, leaving
  // that line for the checks below.
  while (at < lines.size() && lines[at] != "Exception encountered during stack dump." &&
         !lines[at].empty()) {
    const std::string line = next();
    ASSERT_TRUE(std::regex_match(line, match, std::regex(hex + ": (?:[0-9a-f]{8} ){7}[0-9a-f]{8}")))
        << line;
    // Eight 4-byte words make 32 bytes a line, so the third line starts at RSP + 64 and a full
    // dump covers 800 bytes.
    EXPECT_EQ(std::stoull(match[1], nullptr, 16), stackPointer + 32 * uint64_t(stackLines));
    ++stackLines;
  }
  if (stackLines < 25) {
    EXPECT_EQ(next(), "Exception encountered during stack dump.");
  } else {
    EXPECT_EQ(stackLines, 25);
  }

  EXPECT_EQ(next(), "");
  EXPECT_EQ(next(), "\tModule list: names, addresses, sizes, time stamps and file times:");
  bool probeListed = false;
  int modules = 0;
  // The module list is the last part, so every remaining line must have its form.
  while (at < lines.size()) {
    const std::string line = next();
    ASSERT_TRUE(std::regex_match(
        line, match,
        std::regex("(/.+), loaded at 0x[0-9A-F]{16} - (\\d+) bytes - UTC link time ([0-9a-f]{8,})"
                   " - (\\w{3} \\w{3} [ \\d]\\d \\d\\d:\\d\\d:\\d\\d \\d{4})"
                   "( - file date is \\d+/\\d+/\\d{4} \\d\\d:\\d\\d:\\d[02468] UTC)?")))
        << line;
    EXPECT_NE(match[2], "0") << line;
    // Only the probe must show a real link stamp and a file date; for other modules a zero stamp
    // passes and the date may be absent.
    if (std::string(match[1]).ends_with("/crash_probe")) {
      probeListed = true;
      EXPECT_NE(match[3], "00000000") << "the probe carries its link stamp";
      EXPECT_NE(match[4], "Thu Jan  1 00:00:00 1970");
      EXPECT_TRUE(match[5].matched);
    }
    ++modules;
  }
  EXPECT_TRUE(probeListed);
  EXPECT_GE(modules, 2);  // the probe and the C library at least
}

TEST(CrashReport, EachFaultIsReportedAndEndsTheProcessWithItsSignal) {
  // Both abort and throw end in SIGABRT, the latter through std::terminate, so only the exception
  // name tells them apart. The signal is raised inside the C library, hence no module to check.
  const FaultCase cases[] = {
      {"write", SIGSEGV, "an Access Violation", "Main Thread", "crash_probe",
       "Write to location 0000000000000010", "c7 00 2a 00 00 00 "},
      {"read", SIGSEGV, "an Access Violation", "Main Thread", "crash_probe",
       "Read from location 0000000000000018", nullptr},
      // The processor names no address for a non-canonical one: no location lines.
      {"noncanonical", SIGSEGV, "an Access Violation", "Main Thread", "crash_probe", nullptr,
       nullptr},
      {"divide", SIGFPE, "an Integer Divide by Zero", "Main Thread", "crash_probe", nullptr,
       "f7 f9 "},
      {"illegal", SIGILL, "an Illegal Instruction", "Main Thread", "crash_probe", nullptr,
       "0f 0b "},
      {"bus", SIGBUS, "an In Page Error", "Main Thread", "crash_probe", nullptr, nullptr},
      {"abort", SIGABRT, "Unknown exception type", "Main Thread", nullptr, nullptr, nullptr},
      {"throw", SIGABRT, "a Microsoft C++ Exception", "Main Thread", nullptr, nullptr, nullptr},
      {"stack", SIGSEGV, "a Stack Overflow", "Main Thread", nullptr, nullptr, nullptr},
      {"worker", SIGSEGV, "an Access Violation", "Calc Thread", "crash_probe",
       "Write to location 0000000000000010", "c7 00 2a 00 00 00 "},
  };
  for (const FaultCase& fault : cases) {
    SCOPED_TRACE(fault.mode);
    // A new folder for each case, since reports are appended and exactly one is expected.
    RuntimeFolder folder;
    const ProbeRun run = RunProbe(fault.mode, folder);
    ASSERT_TRUE(WIFSIGNALED(run.status)) << "status " << run.status;
    EXPECT_EQ(WTERMSIG(run.status), fault.signal);

    struct stat facts {};
    // lstat does not follow links, so a symbolic link at this path would fail the regular-file
    // check.
    ASSERT_EQ(lstat(folder.ReportPath().c_str(), &facts), 0);
    EXPECT_TRUE(S_ISREG(facts.st_mode));
    // The mask takes in the set-id and sticky bits, so the mode must be exactly owner read and
    // write.
    EXPECT_EQ(facts.st_mode & 07777, 0600u);
    const std::string report = ReadFile(folder.ReportPath());
    EXPECT_EQ(Occurrences(report, kSeparator), 1);
    CheckReport(report, fault);

    // The access-violation lines go to the debug output as well.
    EXPECT_EQ(run.errors.find("Access violation: data address") != std::string::npos,
              fault.accessWhere != nullptr)
        << run.errors;
  }
}

TEST(CrashReport, StackDumpShowsTheWordsAboveTheFaultingFrame) {
  RuntimeFolder folder;
  RunProbe("write", folder);
  const std::string report = ReadFile(folder.ReportPath());
  const size_t dump = report.find("Stack dump:");
  ASSERT_NE(dump, std::string::npos);
  // Searched from the dump onwards, and both words must stand side by side on one line.
  EXPECT_NE(report.find("c0ffee01 c0ffee01", dump), std::string::npos)
      << "the probe's marker words";
  // The pointer the store went through is the faulting thread's RAX.
  EXPECT_NE(report.find("RAX=0000000000000010 "), std::string::npos);
}

TEST(CrashReport, ReportsOfLaterRunsAreAppended) {
  RuntimeFolder folder;
  RunProbe("divide", folder);
  const std::string first = ReadFile(folder.ReportPath());
  RunProbe("illegal", folder);
  const std::string both = ReadFile(folder.ReportPath());
  // The first report must still be there unchanged, as the beginning of the file.
  EXPECT_EQ(both.rfind(first, 0), 0u);
  EXPECT_EQ(Occurrences(both, kSeparator), 2);
  // The search starts where the first report ended, so the match lies in the appended text.
  EXPECT_NE(both.find("an Illegal Instruction", first.size()), std::string::npos);
}

TEST(CrashReport, OnlyTheFirstFaultOfAProcessIsReported) {
  {
    SCOPED_TRACE("two workers faulting together");
    RuntimeFolder folder;
    const ProbeRun run = RunProbe("two-workers", folder);
    ASSERT_TRUE(WIFSIGNALED(run.status));
    EXPECT_EQ(WTERMSIG(run.status), SIGSEGV);
    const std::string report = ReadFile(folder.ReportPath());
    EXPECT_EQ(Occurrences(report, kSeparator), 1);
    // Each worker has its own filter and faults at its own address, yet only one of them may leave
    // a report.
    EXPECT_EQ(Occurrences(report, "Exception handler called in Calc Thread."), 1);
    // The second fault waited for the report to be finished.
    EXPECT_NE(report.find("Module list"), std::string::npos);
    EXPECT_TRUE(report.ends_with("\r\n"));
  }
  {
    SCOPED_TRACE("a second call");
    RuntimeFolder folder;
    const ProbeRun run = RunProbe("report-twice", folder);
    // The made-up fault is reported by plain calls outside any signal handler, so the probe goes
    // on and exits normally.
    ASSERT_TRUE(WIFEXITED(run.status));
    const std::string report = ReadFile(folder.ReportPath());
    EXPECT_EQ(Occurrences(report, kSeparator), 1);
    // No division takes place: the name follows from the codes put into CrashInfo, and the module
    // from the address of ReportTwice stored as rip.
    EXPECT_NE(report.find("caused an Integer Divide by Zero in module crash_probe"),
              std::string::npos);
  }
}

TEST(CrashReport, SignalGoesOnToTheHandlerThatWasThereBefore) {
  RuntimeFolder folder;
  const ProbeRun run = RunProbe("chained", folder);
  ASSERT_TRUE(WIFSIGNALED(run.status));
  // The earlier handler restores the default action and returns, so the same store faults again
  // and this time ends the process.
  EXPECT_EQ(WTERMSIG(run.status), SIGSEGV);
  EXPECT_NE(run.errors.find("previous handler ran"), std::string::npos) << run.errors;
  EXPECT_NE(ReadFile(folder.ReportPath()).find("caused an Access Violation"), std::string::npos);
}

TEST(CrashReport, ThreadsWithoutAFilterAreNotReported) {
  RuntimeFolder folder;
  const ProbeRun run = RunProbe("unguarded-worker", folder);
  ASSERT_TRUE(WIFSIGNALED(run.status));
  EXPECT_EQ(WTERMSIG(run.status), SIGSEGV);
  // The main thread's filter does not cover the worker, so not even an empty file is created.
  EXPECT_FALSE(fs::exists(folder.ReportPath()));
}

TEST(CrashReport, PlantedLinkAtTheReportPathIsNotFollowed) {
  RuntimeFolder folder;
  const std::string privateFolder = folder.Path() + "/kelvane";
  // The probe has not run yet, so the folder has to be made here before a link can be put into it.
  ASSERT_EQ(mkdir(privateFolder.c_str(), 0700), 0);
  const std::string victim = folder.Path() + "/victim.txt";
  std::ofstream(victim) << "precious";
  ASSERT_EQ(symlink(victim.c_str(), folder.ReportPath().c_str()), 0);

  const ProbeRun run = RunProbe("write", folder);
  ASSERT_TRUE(WIFSIGNALED(run.status));
  EXPECT_EQ(WTERMSIG(run.status), SIGSEGV);
  EXPECT_EQ(ReadFile(victim), "precious");
  // The link is still in place, so the report neither went through it nor replaced it.
  EXPECT_TRUE(fs::is_symlink(folder.ReportPath()));
  EXPECT_NE(run.errors.find("Error creating exception report"), std::string::npos) << run.errors;
}

// A FIFO of the report's name would block the dying process in open (no
// reader) or take the report (a reader): neither may happen.
TEST(CrashReport, AFifoAtTheReportPathGetsNothingAndBlocksNothing) {
  for (const bool withReader : {false, true}) {
    RuntimeFolder folder;
    ASSERT_EQ(mkdir((folder.Path() + "/kelvane").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo(folder.ReportPath().c_str(), 0600), 0);
    // Without O_NONBLOCK this open would wait for a writer, and the read further down could wait
    // as well.
    const int reader =
        withReader ? open(folder.ReportPath().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    const ProbeRun run = RunProbe("write", folder);
    ASSERT_TRUE(WIFSIGNALED(run.status)) << withReader;
    // A probe stuck in open would be ended by its alarm, so SIGSEGV also shows that it did not
    // block.
    EXPECT_EQ(WTERMSIG(run.status), SIGSEGV) << withReader;
    EXPECT_NE(run.errors.find("Error creating exception report"), std::string::npos) << run.errors;
    if (reader >= 0) {
      char byte;
      // Zero means no writer is left and -1 an error; only a positive result would mean that
      // report bytes arrived.
      EXPECT_LE(read(reader, &byte, 1), 0);
      close(reader);
    }
  }
}

}  // namespace

}  // namespace framework
