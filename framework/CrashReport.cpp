/*
 * Writes the text report of a fault from inside the signal handler. WriteCrashReport takes the
 * process-wide flag, opens the file and then produces the sections one after another, in the order
 * they have in the report. Text passes through SafeFormatter into fixed buffers and from there to
 * the platform's file writer piece by piece, so what was written before a section does not depend
 * on it. Memory at the fault's own pointers is read only through ReadMemorySafely, since those
 * pointers may be what was bad. The static buffers belong to the whole process and rely on the
 * flag.
 */
#include "framework/CrashReport.h"

#include <atomic>
#include <cstdarg>
#include <cstring>

#include "framework/PrintfFormat.h"
#include "platform/Clock.h"
#include "platform/CrashFacts.h"
#include "platform/CrashReportFile.h"
#include "platform/DebugOutput.h"
#include "platform/FileFacts.h"
#include "platform/MappedModules.h"
#include "platform/ModuleStamp.h"
#include "platform/SafeMemoryRead.h"

namespace framework {

// Everything here runs inside a signal handler: no allocation, no locale, no
// locks, no C library formatting. Text is built in static buffers, which is
// safe because only the one thread that takes the report flag writes.

namespace {

// Set by the first report and not cleared afterwards, so it also keeps a second fault, even one
// raised while the report is being written, from reusing the static buffers.
constinit std::atomic<bool> g_reported{false};

constexpr char kReportFileName[] = "errorlog.txt";
constexpr int kProcessorType = 8664;  // x86-64
constexpr int kStackWords = 200;
constexpr int kCodeBytes = 16;

// printf for the handler. Knows the flags '0' and '-', a width, a precision
// for texts, the length prefixes l and ll (64 bits), and the conversions
// d u x X s and %.
class SafeFormatter {
 public:
  // The buffer must hold at least one byte, as the terminator is stored at once; from then on it
  // is a valid C string after every Put.
  SafeFormatter(char* buffer, size_t size) : buffer_(buffer), size_(size) { buffer_[0] = '\0'; }

  // Returns the number of characters stored, not the number wanted as snprintf does. Callers can
  // therefore add the result to an offset without stepping past the buffer, even when the text was
  // cut.
  size_t Format(const char* format, va_list arguments) {
    for (const char* f = format; *f; ++f) {
      if (*f != '%') {
        Put(*f);
        continue;
      }
      ++f;
      bool zeroPad = false, leftAlign = false;
      // The flags may come in either order. The zero has to be taken here, before the width, or
      // "%08x" would read as a width of 8 without zero padding.
      for (;; ++f) {
        if (*f == '0') {
          zeroPad = true;
        } else if (*f == '-') {
          leftAlign = true;
        } else {
          break;
        }
      }
      int width = 0;
      while (*f >= '0' && *f <= '9') width = width * 10 + (*f++ - '0');
      // -1 means no precision, so a text runs to its terminator; a bare "%.s" gives 0 and writes
      // nothing.
      int precision = -1;
      if (*f == '.') {
        precision = 0;
        while (*++f >= '0' && *f <= '9') precision = precision * 10 + (*f - '0');
      }
      // Selects the type va_arg fetches, so the prefix must match the argument; hence the casts to
      // 64-bit types at the calls.
      bool wide = false;
      while (*f == 'l') {
        wide = true;
        ++f;
      }
      switch (*f) {
        case 'd': {
          const int64_t value = wide ? va_arg(arguments, long long) : va_arg(arguments, int);
          // Negates in unsigned arithmetic, so that the lowest 64-bit value, which has no positive
          // counterpart, still gives 9223372036854775808 without overflow.
          const uint64_t magnitude = value < 0 ? 0 - uint64_t(value) : uint64_t(value);
          PutNumber(magnitude, 10, false, value < 0, width, zeroPad, leftAlign);
          break;
        }
        case 'u':
        case 'x':
        case 'X': {
          const uint64_t value =
              wide ? va_arg(arguments, unsigned long long) : va_arg(arguments, unsigned);
          PutNumber(value, *f == 'u' ? 10 : 16, *f == 'X', false, width, zeroPad, leftAlign);
          break;
        }
        case 's': {
          const char* text = va_arg(arguments, const char*);
          if (!text) text = "(null)";
          size_t length = 0;
          while (text[length] && (precision < 0 || length < size_t(precision))) ++length;
          PutField(text, length, width, leftAlign, ' ');
          break;
        }
        case '%':
          Put('%');
          break;
        default:  // unknown conversions are written as they stand
          Put('%');
          // A lone '%' at the end of the format has to return here, because the loop's ++f would
          // step over the terminator.
          if (!*f) return used_;
          Put(*f);
      }
    }
    return used_;
  }

 private:
  // Keeps one byte for the terminator and drops what no longer fits: a size of 4 holds three
  // characters.
  void Put(char c) {
    if (used_ + 1 >= size_) return;
    buffer_[used_++] = c;
    buffer_[used_] = '\0';
  }

  // A text longer than the width is written in full; the width only adds padding. Padding on the
  // right is blank whatever pad says, since zeros there would change a number's value.
  void PutField(const char* text, size_t length, int width, bool leftAlign, char pad) {
    const size_t padding = size_t(width) > length ? size_t(width) - length : 0;
    if (!leftAlign) {
      for (size_t i = 0; i < padding; ++i) Put(pad);
    }
    for (size_t i = 0; i < length; ++i) Put(text[i]);
    if (leftAlign) {
      for (size_t i = 0; i < padding; ++i) Put(' ');
    }
  }

  // Fills text from its end, lowest digit first, so nothing needs reversing. The 24 bytes hold the
  // longest case, 20 decimal digits and a sign, and the do-while makes zero print as "0".
  void PutNumber(uint64_t value, unsigned base, bool upper, bool negative, int width, bool zeroPad,
                 bool leftAlign) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char text[24];
    size_t count = 0;
    do {
      text[sizeof text - ++count] = digits[value % base];
      value /= base;
    } while (value != 0);
    // With zero padding the sign must precede the zeros and uses up one column: -5 under "%05d"
    // writes '-', then 5 in a width of 4, giving "-0005". Under "%5d" the sign joins the digits
    // and three blanks go in front.
    if (negative) {
      if (zeroPad && !leftAlign) {
        Put('-');
        if (width > 0) --width;
      } else {
        text[sizeof text - ++count] = '-';
      }
    }
    PutField(text + sizeof text - count, count, width, leftAlign,
             zeroPad && !leftAlign ? '0' : ' ');
  }

  char* buffer_;
  size_t size_;
  size_t used_ = 0;
};

size_t SafeFormatV(char* buffer, size_t size, const char* format, va_list arguments) {
  return SafeFormatter(buffer, size).Format(format, arguments);
}

KELVANE_PRINTF(3, 4)
size_t SafeFormat(char* buffer, size_t size, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const size_t length = SafeFormatV(buffer, size, format, arguments);
  va_end(arguments);
  return length;
}

// Formats one piece of the report and appends it to the file. A piece holds
// at most one module line, whose path may be long.
KELVANE_PRINTF(2, 3)
void ReportPrintf(int file, const char* format, ...) {
  // Costs the handler no stack. Each call overwrites it, so a piece goes to the file before the
  // function returns; text beyond 4351 characters is cut.
  static char piece[4096 + 256];
  va_list arguments;
  va_start(arguments, format);
  const size_t length = SafeFormatV(piece, sizeof piece, format, arguments);
  va_end(arguments);
  platform::WriteCrashReportText(file, piece, length);
}

struct CivilTime {
  int year, month, day, hour, minute, second, weekday;  // weekday 0 = Sunday
};

// Seconds since 1970 (UTC) as a calendar date, for any value; the usual
// conversions take locks.
CivilTime ToCivilTime(int64_t seconds) {
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  // Division truncates towards zero, so times before 1970 leave a negative rest. For -1 the rest
  // becomes 86399 and the day -1, which is 23:59:59 on 31 December 1969.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  CivilTime time{};
  time.hour = int(rest / 3600);
  time.minute = int(rest / 60 % 60);
  time.second = int(rest % 60);
  // days % 7 lies in -6..6; adding 11, which is 4 for Thursday plus 7, keeps the sum positive. Day
  // 0 gives 11 % 7 = 4, day -1 gives 10 % 7 = 3, a Wednesday.
  time.weekday = int(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  // Days to year, month and day in the proleptic Gregorian calendar.
  const int64_t shifted = days + 719468;
  // Years run from 1 March here, which puts the leap day last, in eras of 400 years or 146097
  // days. Subtracting 146096 rounds negative days down, so dayOfEra stays in 0..146096.
  const int64_t era = (shifted >= 0 ? shifted : shifted - 146096) / 146097;
  const int64_t dayOfEra = shifted - era * 146097;
  // The corrections take out the leap days passed so far, so that dividing by 365 yields 0 to 399.
  const int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Months count from March as 0, and five months from March make 153 days. For 1 January 1970
  // dayOfYear is 306: monthIndex is 1532 / 153 = 10, the day 306 - 306 + 1 = 1 and the month 10 -
  // 9 = 1. The year then goes up by one, as January and February still belong to the March year
  // before.
  const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  time.day = int(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  time.month = int(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  time.year = int(yearOfEra + era * 400 + (time.month <= 2 ? 1 : 0));
  return time;
}

// "month/day/year hh:mm:ss" in the two-second steps of the DOS date form;
// empty outside the years that form holds (1980 to 2107).
void FormatDosDateTime(int64_t utcSeconds, char* buffer, size_t size) {
  const CivilTime time = ToCivilTime(utcSeconds);
  // Emptied first, so that callers can test the first character to learn whether a date was
  // written.
  buffer[0] = '\0';
  if (time.year < 1980 || time.year > 2107) return;
  // Clearing the lowest bit rounds the seconds down: 59 is written as 58.
  SafeFormat(buffer, size, "%d/%d/%d %02d:%02d:%02d", time.month, time.day, time.year, time.hour,
             time.minute, time.second & ~1);
}

// The C library's asctime form without its line end: "Thu Jan  1 00:00:00 1970".
void FormatAscTime(int64_t utcSeconds, char* buffer, size_t size) {
  static constexpr char kDays[] = "SunMonTueWedThuFriSat";
  static constexpr char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  const CivilTime time = ToCivilTime(utcSeconds);
  // The names are packed three letters each, so three times the index finds one and "%.3s" ends
  // it: weekday 4 starts at 12, "Thu". The day's width of 3 includes the blank before it.
  SafeFormat(buffer, size, "%.3s %.3s%3d %02d:%02d:%02d %d", kDays + 3 * time.weekday,
             kMonths + 3 * (time.month - 1), time.day, time.hour, time.minute, time.second,
             time.year);
}

// The result points into path and is valid only as long as that buffer; a path without a slash is
// returned whole.
const char* FileNameOf(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// When and where: the time, the program and its user, the processors and
// the memory.
void ReportSystemInfo(int file) {
  const platform::CrashFacts& facts = platform::GetCrashFacts();
  char now[40];
  FormatDosDateTime(platform::UtcNowSeconds(), now, sizeof now);
  // A clock outside the DOS range leaves now empty, and the sentence then has neither date nor
  // zone.
  ReportPrintf(file, "Error occurred at %s%s.\r\n", now, now[0] ? " UTC" : "");
  ReportPrintf(file, "%s, run by %s.\r\n", facts.programPath, facts.userName);
  ReportPrintf(file, "%d processor(s), type %d.\r\n", facts.processors, kProcessorType);
  ReportPrintf(file, "%lld MBytes physical memory.\r\n", (long long)facts.physicalMemoryMiB);
}

void ReportRegisters(int file, const platform::CrashRegisters& r) {
  using u64 = unsigned long long;
  ReportPrintf(file, "\r\nRegisters:\r\n");
  ReportPrintf(file, "RAX=%016llX RIP=%016llX EFLGS=%016llX\r\n", u64(r.rax), u64(r.rip),
               u64(r.eflags));
  ReportPrintf(file, "RBX=%016llX RSP=%016llX RBP=%016llX\r\n", u64(r.rbx), u64(r.rsp), u64(r.rbp));
  ReportPrintf(file, "RCX=%016llX RSI=%016llX\r\n", u64(r.rcx), u64(r.rsi));
  ReportPrintf(file, "RDX=%016llX RDI=%016llX\r\n", u64(r.rdx), u64(r.rdi));
  ReportPrintf(file, "R8=%016llX, R9=%016llX, R10=%016llX, R11=%016llX\r\n", u64(r.r8), u64(r.r9),
               u64(r.r10), u64(r.r11));
  ReportPrintf(file, "R12=%016llX, R13=%016llX, R14=%016llX, R15=%016llX\r\n", u64(r.r12),
               u64(r.r13), u64(r.r14), u64(r.r15));
}

void ReportCodeBytes(int file, uint64_t instruction) {
  unsigned char bytes[kCodeBytes];
  const size_t readable =
      platform::ReadMemorySafely(reinterpret_cast<const void*>(instruction), bytes, kCodeBytes);
  char text[kCodeBytes * 3 + 1];
  size_t used = 0;
  for (size_t i = 0; i < kCodeBytes; ++i) {
    if (i < readable) {
      used += SafeFormat(text + used, sizeof text - used, "%02x ", bytes[i]);
    } else {
      used += SafeFormat(text + used, sizeof text - used, "?? ");
    }
  }
  platform::WriteCrashReportText(file, text, used);
}

// 200 32-bit words from the stack pointer up, eight to a line, collected in a
// buffer that is written out as it fills. When the stack cannot be read to
// the end, the unwritten part is dropped for a note.
void ReportStack(int file, uint64_t stackPointer) {
  uint32_t words[kStackWords];
  // The division drops a word that was read only in part.
  const size_t readable =
      platform::ReadMemorySafely(reinterpret_cast<const void*>(stackPointer), words, sizeof words) /
      sizeof words[0];
  static char dump[1000];
  size_t used = 0;
  for (int i = 0; i < kStackWords; ++i) {
    if (size_t(i) >= readable) {
      ReportPrintf(file, "Exception encountered during stack dump.\r\n");
      return;
    }
    if (i % 8 == 0) {
      used += SafeFormat(dump + used, sizeof dump - used,
                         "%016llX: ", (unsigned long long)(stackPointer + 4 * uint64_t(i)));
    }
    const bool lineEnd = i % 8 == 7 || i == kStackWords - 1;
    used += SafeFormat(dump + used, sizeof dump - used, "%08x%s", words[i], lineEnd ? "\r\n" : " ");
    // One step adds at most 27 characters, 18 of address and 9 of word, so flushing above 950
    // keeps the text within the 1000 bytes and nothing is cut. The flush can fall inside a line:
    // ten lines of 91 characters make 910, and the third word of the next reaches 955.
    if (used > 950) {
      platform::WriteCrashReportText(file, dump, used);
      used = 0;
    }
  }
  platform::WriteCrashReportText(file, dump, used);
}

// Receives the file handle through context. A module whose file cannot be queried is still listed,
// with 0 bytes and no file date; a stamp left at 0 shows as 1 January 1970.
void ReportModule(const platform::MappedModule& module, void* context) {
  const int file = *static_cast<const int*>(context);
  platform::FileFacts facts{};
  const bool haveFile = platform::GetFileFacts(module.path, &facts);
  int64_t stamp = 0;
  platform::FindModuleStampByBase(reinterpret_cast<const void*>(module.base), &stamp);
  char linkTime[32];
  FormatAscTime(stamp, linkTime, sizeof linkTime);
  char fileDate[64] = "";
  if (haveFile) {
    char date[40];
    FormatDosDateTime(facts.modifiedUtcSeconds, date, sizeof date);
    if (date[0]) SafeFormat(fileDate, sizeof fileDate, " - file date is %s UTC", date);
  }
  ReportPrintf(file, "%s, loaded at 0x%016llX - %lld bytes - UTC link time %08llx - %.24s%s\r\n",
               module.path, (unsigned long long)module.base, (long long)(haveFile ? facts.size : 0),
               (unsigned long long)stamp, linkTime, fileDate);
}

void ReportModuleList(int file) {
  ReportPrintf(file, "\r\n\tModule list: names, addresses, sizes, time stamps and file times:\r\n");
  platform::ForEachMappedModule(ReportModule, &file);
}

}  // namespace

// Each name brings its own article, because the report puts it straight after "caused". The result
// is a static text that nobody has to free.
const char* ExceptionCodeName(uint32_t code) {
  static constexpr struct {
    uint32_t code;
    const char* name;
  } kNames[] = {
      {0x40010005, "a Control-C"},
      {0x40010008, "a Control-Break"},
      {0x80000002, "a Datatype Misalignment"},
      {0x80000003, "a Breakpoint"},
      {0xC0000005, "an Access Violation"},
      {0xC0000006, "an In Page Error"},
      {0xC0000017, "a No Memory"},
      {0xC000001D, "an Illegal Instruction"},
      {0xC0000025, "a Noncontinuable Exception"},
      {0xC0000026, "an Invalid Disposition"},
      {0xC000008C, "a Array Bounds Exceeded"},
      {0xC000008D, "a Float Denormal Operand"},
      {0xC000008E, "a Float Divide by Zero"},
      {0xC000008F, "a Float Inexact Result"},
      {0xC0000090, "a Float Invalid Operation"},
      {0xC0000091, "a Float Overflow"},
      {0xC0000092, "a Float Stack Check"},
      {0xC0000093, "a Float Underflow"},
      {0xC0000094, "an Integer Divide by Zero"},
      {0xC0000095, "an Integer Overflow"},
      {0xC0000096, "a Privileged Instruction"},
      {0xC00000FD, "a Stack Overflow"},
      {0xC0000142, "a DLL Initialization Failed"},
      {0xE06D7363, "a Microsoft C++ Exception"},
  };
  for (const auto& entry : kNames) {
    if (entry.code == code) return entry.name;
  }
  return "Unknown exception type";
}

int WriteCrashReport(const platform::CrashInfo& info, const char* threadLabel) {
  // The exchange is one atomic step, so of two threads that fault together just one sees false and
  // goes on.
  if (g_reported.exchange(true)) return 0;

  const int file = platform::OpenCrashReportFile(kReportFileName);
  // The flag stays set after a failed open, so a later fault does not try again.
  if (file < 0) {
    static constexpr char kFailure[] = "Error creating exception report\r\n";
    platform::WriteDebugOutput(kFailure, sizeof kFailure - 1);
    return 0;
  }

  // The program's name: its file name without the extension.
  char programName[256];
  // Copied because the extension is cut off in place. Only the last dot counts: "viewer.2.bin"
  // becomes "viewer.2".
  SafeFormat(programName, sizeof programName, "%s",
             FileNameOf(platform::GetCrashFacts().programPath));
  if (char* dot = std::strrchr(programName, '.')) *dot = '\0';
  // moduleName may point into this buffer, so it has to live until the report line that uses the
  // name is written.
  char modulePath[4096];
  const char* moduleName = "Unknown";
  if (platform::FindMappedFile(info.registers.rip, modulePath, sizeof modulePath)) {
    moduleName = FileNameOf(modulePath);
  }
  // The code alone is not enough: without a data address there is nothing to print for the
  // location.
  const bool accessViolation =
      info.faultCode == platform::kFaultAccessViolation && info.hasDataAddress;

  ReportPrintf(file, "\r\n\r\n\r\n\r\n");
  ReportPrintf(file, "<%s>\r\n\r\n",
               "---------------------------------------------------------------");
  ReportPrintf(file, "%s caused %s in module %s at %016llX.\r\n", programName,
               ExceptionCodeName(info.faultCode), moduleName,
               (unsigned long long)info.registers.rip);
  ReportPrintf(file, "Exception handler called in %s.\r\n", threadLabel);
  ReportSystemInfo(file);
  if (accessViolation) {
    ReportPrintf(file, "%s location %016llx caused an access violation.\r\n",
                 info.isWrite ? "Write to" : "Read from", (unsigned long long)info.dataAddress);
  }
  ReportRegisters(file, info.registers);
  ReportPrintf(file, "Bytes at CS:EIP:\r\n");
  if (accessViolation) {
    static char violation[2000];
    const size_t length =
        SafeFormat(violation, sizeof violation, "Access violation: data address 0x%016llX\r\n%s",
                   (unsigned long long)info.dataAddress,
                   info.isWrite ? "Illegal write to memory.\r\n" : "Illegal read from memory.\r\n");
    platform::WriteCrashReportText(file, violation, length);
    platform::WriteDebugOutput(violation, length);
  }
  ReportCodeBytes(file, info.registers.rip);
  ReportPrintf(file, "\r\nStack dump:\r\n");
  ReportStack(file, info.registers.rsp);
  ReportModuleList(file);

  platform::CloseCrashReportFile(file);
  return 0;
}

}  // namespace framework
