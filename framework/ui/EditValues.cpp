/*
 * Reads numbers from the text of an edit and turns values back into text, keeping no state between
 * calls. When ParseInt or ParseDouble finds no number, the clamping readers give min, the optional
 * ones give nothing, and the stepping ones count from 0.
 */
#include "framework/ui/EditValues.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "framework/NumberText.h"

namespace framework::ui {

namespace {

std::string_view Head(std::string_view text) {
  return text.substr(0, kEditNumberLength);
}

// The clamp of the program: raise to min first, then lower to max, so that
// crossed limits give max.
template <typename T>
T Clamp(T value, T min, T max) {
  return std::min(std::max(value, min), max);
}

}  // namespace

double ParseEditDouble(std::string_view text, double min, double max) {
  double value = 0;
  if (!ParseDouble(Head(text), &value)) return min;
  return Clamp(value, min, max);
}

int ParseEditIntClamped(std::string_view text, int min, int max) {
  int value = 0;
  if (!ParseInt(Head(text), &value)) return min;
  return Clamp(value, min, max);
}

std::optional<int> ParseEditInt(std::string_view text, size_t maxBytes) {
  int value = 0;
  if (!ParseInt(text.substr(0, maxBytes), &value)) return std::nullopt;
  return value;
}

std::optional<double> ParseEditNumber(std::string_view text, size_t maxBytes) {
  double value = 0;
  if (!ParseDouble(text.substr(0, maxBytes), &value)) return std::nullopt;
  return value;
}

int StepEditIntValue(std::string_view text, int delta, int min, int max) {
  int parsed = 0;
  // The sum is made in 64 bits: 2147483647 plus 1 would overflow an int. Clamping to the int
  // limits makes it fit again.
  const int64_t value = ParseInt(Head(text), &parsed) ? int64_t(parsed) + delta : delta;
  return int(Clamp<int64_t>(value, min, max));
}

double StepEditDoubleValue(std::string_view text, double delta, double min, double max) {
  double value = 0;
  if (!ParseDouble(Head(text), &value)) value = 0;
  const double sum = value + delta;
  // A NaN compares false with both limits and would pass through Clamp unchanged.
  return std::isnan(sum) ? min : Clamp(sum, min, max);
}

std::string IntText(int value) {
  return std::to_string(value);
}

std::string DoubleText(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string CutText(std::string_view text, size_t maxBytes) {
  if (text.size() <= maxBytes) return std::string(text);
  // text[end] is the first byte left out; it exists because the text is longer than maxBytes.
  // Cutting "aé" (3 bytes) to 2 finds the second byte of é there, so end backs off to 1 and "a"
  // remains.
  size_t end = maxBytes;
  // Back off continuation bytes so that the cut falls between characters.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end));
}

}  // namespace framework::ui
