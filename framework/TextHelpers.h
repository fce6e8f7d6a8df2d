// Small text services: formatted appending into fixed-size buffers, printf
// into a string, durations and large numbers as text, the debug trace line
// and the link time of a module. Every fixed-size buffer is written within its
// size: text that does not fit is cut at the buffer's end.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

namespace framework {

#define KELVANE_PRINTF(formatIndex, firstArgument) \
  __attribute__((format(printf, formatIndex, firstArgument)))

// Appends printf-formatted text after the zero-terminated text in buffer,
// within bufferSize bytes in all; returns the number of characters appended.
int AppendFormat(char* buffer, size_t bufferSize, const char* format, ...) KELVANE_PRINTF(3, 4);
int AppendFormatV(char* buffer, size_t bufferSize, const char* format, va_list arguments);

// The same with the buffer size built in (AppendFormat<1000>(buffer, ...)).
template <size_t kBufferSize>
KELVANE_PRINTF(2, 3)
int AppendFormat(char* buffer, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int appended = AppendFormatV(buffer, kBufferSize, format, arguments);
  va_end(arguments);
  return appended;
}

// The player's command line is built in 1050 characters.
inline constexpr size_t kCommandLineSize = 1050;
int AppendToCommandLine(char* buffer, const char* format, ...) KELVANE_PRINTF(2, 3);

// printf into a string of any length.
std::string FormatString(const char* format, ...) KELVANE_PRINTF(1, 2);
std::string FormatStringV(const char* format, va_list arguments);

// A duration: "M:SS.S" under an hour, "H:MM:SS" from an hour, preceded by
// "1 day, " or "N days, " from a day (65.5 -> "1:05.5", 3725 -> "1:02:05",
// 90061 -> "1 day, 1:01:01"). A negative or non-finite duration counts as 0,
// one longer than 10^15 seconds (some 31 million years) as 10^15 seconds.
void FormatDuration(double seconds, char* buffer, size_t bufferSize);

// A number with thousands separators: below 1000 "%1.*f" with the decimals
// (rounded); from 1000 up the integer digits in groups of three separated by
// "," and the decimals truncated (1234567.891 with 2 -> "1,234,567.89").
void FormatThousands(char* buffer, size_t bufferSize, int decimals, double value);

// Formats a trace line (cut at 1023 characters), ends it with "\r\n" instead
// of a final "\n" and sends it to the debugger output.
void DebugPrint(const char* format, ...) KELVANE_PRINTF(1, 2);

// The link time of the module holding the address, "Mon DD HH:MM:SS YYYY GMT
// (hhhhhhhh)" with the stamp in hexadecimal; empty when the address is in no
// module or the module carries no stamp.
std::string GetModuleLinkTime(const void* address);
std::string GetProgramLinkTime();

}  // namespace framework
