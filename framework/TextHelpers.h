// printf-style text: formatted appending into fixed-size buffers and printf
// into a string. Every fixed-size buffer is written within its size: text that
// does not fit is cut at the buffer's end.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

#include "framework/PrintfFormat.h"

namespace framework {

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

}  // namespace framework
