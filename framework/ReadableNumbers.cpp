#include "framework/ReadableNumbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "framework/NumberText.h"
#include "framework/TextHelpers.h"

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

}  // namespace framework
