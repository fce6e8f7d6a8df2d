/*
 * Converts between text and numbers through from_chars and to_chars, so the locale has no
 * influence. Both parsers strip white space and one sign with the same helper, read the unsigned
 * rest and ignore whatever follows the number. A failed parse leaves the caller's outputs
 * untouched.
 */
#include "framework/NumberText.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

namespace framework {

namespace {

// The range from tab to carriage return also takes in newline, vertical tab and form feed.
bool IsCSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// Removes the leading white space and an optional sign; true for a minus.
bool TakeSpaceAndSign(std::string_view* text) {
  size_t i = 0;
  while (i < text->size() && IsCSpace((*text)[i])) ++i;
  text->remove_prefix(i);
  const bool negative = !text->empty() && text->front() == '-';
  if (negative || (!text->empty() && text->front() == '+')) text->remove_prefix(1);
  return negative;
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

bool ParseDouble(std::string_view text, double* value) {
  size_t consumed = 0;
  return ParseDouble(text, value, &consumed);
}

bool ParseDouble(std::string_view text, double* value, size_t* consumed) {
  const size_t size = text.size();
  const bool negative = TakeSpaceAndSign(&text);
  // from_chars accepts a minus itself, so without this test "+-5" would pass as a number.
  if (text.empty() || text.front() == '+' || text.front() == '-') return false;

  auto format = std::chars_format::general;
  // from_chars does not take the "0x" prefix, so it is removed here, but only if a hexadecimal
  // digit follows. "0xg" thus reads as 0 and stops at the "x".
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') &&
      (IsHexDigit(text[2]) || (text[2] == '.' && text.size() > 3 && IsHexDigit(text[3])))) {
    format = std::chars_format::hex;
    text.remove_prefix(2);
  }
  // Only leading characters have been removed, so the distance to last tells how many. For "
  // -2.5x", 6 - 4 gives 2 stripped, plus 3 read, so 5 are consumed.
  const char* first = text.data();
  const char* last = first + text.size();
  double parsed = 0;
  const auto result = std::from_chars(first, last, parsed, format);
  if (result.ec == std::errc::result_out_of_range) {
    // Too large or too small for a double: only the too small ones count, as 0.
    long double wide = 0;
    // Where long double has the wider range, "1e-400" is readable here and becomes 0, while
    // "1e400" is refused for being at least 1.
    const auto again = std::from_chars(first, last, wide, format);
    if (again.ec != std::errc() || !std::isfinite(wide) || std::fabs(wide) >= 1) return false;
    parsed = 0;
  } else if (result.ec != std::errc() || !std::isfinite(parsed)) {
    return false;
  }
  *value = negative ? -parsed : parsed;
  *consumed = size - size_t(last - first) + size_t(result.ptr - first);
  return true;
}

bool ParseInt(std::string_view text, int* value) {
  const bool negative = TakeSpaceAndSign(&text);
  if (text.empty() || text.front() < '0' || text.front() > '9') return false;
  // Saturates one past INT_MAX, enough to reach both limits.
  constexpr long long kLimit = static_cast<long long>(INT_MAX) + 1;
  long long magnitude = 0;
  // Limiting at each digit prevents overflow however long the text: "99999999999" ends as INT_MAX,
  // and "-2147483648" still reaches INT_MIN exactly.
  for (char c : text) {
    if (c < '0' || c > '9') break;
    magnitude = std::min(magnitude * 10 + (c - '0'), kLimit);
  }
  const long long signedValue = negative ? -magnitude : magnitude;
  *value = int(std::clamp<long long>(signedValue, INT_MIN, INT_MAX));
  return true;
}

std::string FormatFixed(double value, int decimals, int width, char fill) {
  decimals = std::clamp(decimals, 0, 100);
  char digits[512];  // 309 integer digits, a sign, a point and 100 decimals fit
  const auto result =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
  std::string text(digits, result.ptr);
  if (int(text.size()) < width) {
    const size_t padding = size_t(width) - text.size();
    // Zeros go between the sign and the digits: -1.5 with one decimal and width 6 becomes
    // "-001.5", but with spaces "  -1.5". A negative infinity is filled in front.
    const bool afterSign = fill == '0' && std::isfinite(value) && text.front() == '-';
    text.insert(afterSign ? 1 : 0, padding, fill);
  }
  return text;
}

}  // namespace framework
