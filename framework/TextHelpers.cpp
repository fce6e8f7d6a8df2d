/*
 * Formats printf-style text either onto the end of a caller's array or into a string that grows
 * until the text fits. The variadic functions only collect their arguments; the two va_list
 * functions do the measuring and cutting.
 */
#include "framework/TextHelpers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace framework {

int AppendFormatV(char* buffer, size_t bufferSize, const char* format, va_list arguments) {
  const size_t used = strnlen(buffer, bufferSize);
  // Also leaves alone a buffer of size 0 and one with no terminator within bufferSize.
  if (used + 1 >= bufferSize) return 0;
  const size_t room = bufferSize - used;
  const int wanted = std::vsnprintf(buffer + used, room, format, arguments);
  if (wanted < 0) {
    buffer[used] = '\0';
    return 0;
  }
  // vsnprintf returns the length it wanted, not what it stored: "abc" in 10 bytes leaves room 7,
  // so a 9-character text adds 6.
  return int(std::min(size_t(wanted), room - 1));
}

int AppendFormat(char* buffer, size_t bufferSize, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int appended = AppendFormatV(buffer, bufferSize, format, arguments);
  va_end(arguments);
  return appended;
}

int AppendToCommandLine(char* buffer, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int appended = AppendFormatV(buffer, kCommandLineSize, format, arguments);
  va_end(arguments);
  return appended;
}

std::string FormatStringV(const char* format, va_list arguments) {
  std::vector<char> buffer(500);
  for (;;) {
    va_list copy;
    // vsnprintf uses up the list it is given, so a second pass needs a fresh copy.
    va_copy(copy, arguments);
    const int wanted = std::vsnprintf(buffer.data(), buffer.size(), format, copy);
    va_end(copy);
    if (wanted < 0) return std::string();
    if (size_t(wanted) < buffer.size()) return std::string(buffer.data(), size_t(wanted));
    buffer.resize(std::max(buffer.size() * 2, size_t(wanted) + 1));
  }
}

std::string FormatString(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::string text = FormatStringV(format, arguments);
  va_end(arguments);
  return text;
}

}  // namespace framework
