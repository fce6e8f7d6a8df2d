#include "framework/TextHelpers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "framework/NumberText.h"
#include "platform/DebugOutput.h"
#include "platform/ModuleStamp.h"

namespace framework {

namespace {

// Copies text into buffer, cut to fit with its terminating zero.
void CopyCut(const std::string& text, char* buffer, size_t bufferSize) {
  if (bufferSize == 0) return;
  const size_t length = std::min(text.size(), bufferSize - 1);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
}

}  // namespace

int AppendFormatV(char* buffer, size_t bufferSize, const char* format, va_list arguments) {
  const size_t used = strnlen(buffer, bufferSize);
  if (used + 1 >= bufferSize) return 0;
  const size_t room = bufferSize - used;
  const int wanted = std::vsnprintf(buffer + used, room, format, arguments);
  if (wanted < 0) {
    buffer[used] = '\0';
    return 0;
  }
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

void FormatDuration(double seconds, char* buffer, size_t bufferSize) {
  // Movie files carry their calculation time, so any double can arrive here.
  // Up to kMaxDurationSeconds the minutes and days below stay exact integers.
  constexpr double kMaxDurationSeconds = 1e15;
  if (!(seconds > 0) || !std::isfinite(seconds)) seconds = 0;  // -0 too: no "-0.0"
  seconds = std::min(seconds, kMaxDurationSeconds);
  long long minutes = static_cast<long long>(seconds / 60);
  const double rest = seconds - double(minutes) * 60;
  long long hours = minutes / 60;
  minutes %= 60;
  const long long days = hours / 24;
  hours %= 24;

  std::string text;
  if (days == 1) text = "1 day, ";
  if (days > 1) text = std::to_string(days) + " days, ";
  if (hours != 0 || days != 0) {
    text += FormatString("%lld:%02lld:%02d", hours, minutes, int(rest));
  } else {
    // "%d:%04.1f": 59.96 seconds give "0:60.0"; the minute is not carried.
    text += std::to_string(minutes) + ":" + FormatFixed(rest, 1, 4, '0');
  }
  CopyCut(text, buffer, bufferSize);
}

void FormatThousands(char* buffer, size_t bufferSize, int decimals, double value) {
  if (decimals < 0) decimals = 0;
  if (!(value >= 1000) || !std::isfinite(value)) {
    CopyCut(FormatFixed(value, decimals), buffer, bufferSize);
    return;
  }
  // The shortest text that reads back as the value, so that the truncated
  // decimals are the ones the value was written with (1000.29 keeps its 29).
  char digits[400];
  const auto result =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed);
  const std::string_view shortest(digits, size_t(result.ptr - digits));
  const size_t point = std::min(shortest.find('.'), shortest.size());
  const std::string_view whole = shortest.substr(0, point);
  std::string text;
  for (size_t i = 0; i < whole.size(); ++i) {
    if (i > 0 && (whole.size() - i) % 3 == 0) text += ',';
    text += whole[i];
  }
  if (decimals > 0) {
    std::string fraction(point < shortest.size() ? shortest.substr(point + 1) : "");
    fraction.resize(size_t(decimals), '0');
    text += '.' + fraction;
  }
  CopyCut(text, buffer, bufferSize);
}

void DebugPrint(const char* format, ...) {
  char line[1026];  // 1023 characters, room for "\r\n" in place of "\n", the zero
  va_list arguments;
  va_start(arguments, format);
  const int wanted = std::vsnprintf(line, 1024, format, arguments);
  va_end(arguments);
  if (wanted < 0) return;
  size_t length = std::strlen(line);
  if (length > 0 && line[length - 1] == '\n') {
    line[length - 1] = '\r';
    line[length++] = '\n';
    line[length] = '\0';
  }
  platform::WriteDebugOutput(line, length);
}

std::string GetModuleLinkTime(const void* address) {
  int64_t stamp = 0;
  if (!platform::FindModuleStamp(address, &stamp)) return std::string();
  const time_t time = time_t(stamp);
  tm utc{};
  char when[64];
  if (!gmtime_r(&time, &utc) || !asctime_r(&utc, when)) return std::string();
  // asctime's "Www Mmm dd hh:mm:ss yyyy\n": drop the weekday and the newline.
  char text[96];
  std::snprintf(text, sizeof text, "%.20s GMT (%08lx)", when + 4,
                static_cast<unsigned long>(uint32_t(stamp)));
  return text;
}

std::string GetProgramLinkTime() {
  return GetModuleLinkTime(platform::ProgramImageAddress());
}

}  // namespace framework
