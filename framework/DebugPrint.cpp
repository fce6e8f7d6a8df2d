/*
 * Builds each trace line in a buffer on the stack, so calls share no state here, and passes it on
 * with a single write.
 */
#include "framework/DebugPrint.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/DebugOutput.h"

namespace framework {

void DebugPrint(const char* format, ...) {
  char line[1026];  // 1023 characters, room for "\r\n" in place of "\n", the zero
  va_list arguments;
  va_start(arguments, format);
  const int wanted = std::vsnprintf(line, 1024, format, arguments);
  va_end(arguments);
  if (wanted < 0) return;
  // wanted also counts characters that were cut off; strlen gives the stored length.
  size_t length = std::strlen(line);
  if (length > 0 && line[length - 1] == '\n') {
    line[length - 1] = '\r';
    line[length++] = '\n';
    line[length] = '\0';
  }
  platform::WriteDebugOutput(line, length);
}

}  // namespace framework
