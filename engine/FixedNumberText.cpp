// FixedNumber's decimal text: Parse and Format. Kept apart from the
// arithmetic because both go digit by digit through exact decimal expansions,
// which nothing else needs.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "engine/FixedNumber.h"
#include "fixmath/WordArrayPrimitives.h"

namespace engine {

using fixmath::FixedMultiplyByWord;
using Word = FixedNumber::Word;

namespace {

constexpr int kMaxWords = FixedNumber::kMaxWords;
// The bits of the word below the top that belong to the integer part.
constexpr Word kIntegerBitsBelowTop = Word(7) << 61;

// The fraction of a decimal digit string (at most kMaxFractionDigits), truncated to `bits` binary
// places, ORed into the low `bits` bits of value. Works through base 10^9 limbs and 29 bits at a
// time: each round multiplies the fraction by 2^29, and what carries out of the first limb are the
// next bits, exactly as doubling digit by digit.
void OrDecimalFraction(std::string_view digits, int bits, Word* value) {
  constexpr int kLimbDigits = 9;
  constexpr std::uint64_t kLimbBase = 1000000000;
  constexpr int kBitsPerRound = 29;
  constexpr int kMaxLimbs = (FixedNumber::kMaxFractionDigits + kLimbDigits - 1) / kLimbDigits;
  std::uint64_t limbs[kMaxLimbs];
  const long used = long(digits.size() + kLimbDigits - 1) / kLimbDigits;
  for (long i = 0; i < used * kLimbDigits; ++i) {
    const int digit = std::size_t(i) < digits.size() ? digits[i] - '0' : 0;
    limbs[i / kLimbDigits] = (i % kLimbDigits ? limbs[i / kLimbDigits] * 10 : 0) + digit;
  }
  long last = used - 1;
  int produced = 0;
  while (produced < bits) {
    while (last >= 0 && limbs[last] == 0) --last;
    if (last < 0) break;
    const int k = std::min(kBitsPerRound, bits - produced);
    std::uint64_t carry = 0;
    for (long i = last; i >= 0; --i) {
      const std::uint64_t t = (limbs[i] << k) + carry;
      limbs[i] = t % kLimbBase;
      carry = t / kLimbBase;
    }
    produced += k;
    const int offset = bits - produced;
    value[offset / 64] |= carry << (offset % 64);
    if (offset % 64 + k > 64) value[offset / 64 + 1] |= carry >> (64 - offset % 64);
  }
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The integer part of a non-negative value: top word x 8 plus the top three
// bits of the word below.
std::uint64_t IntegerPart(const Word* value, int count) {
  return value[count - 1] * 8 + (value[count - 2] >> 61);
}

void ClearIntegerPart(Word* value, int count) {
  value[count - 1] = 0;
  value[count - 2] &= ~kIntegerBitsBelowTop;
}

// The longest text: sign, a 64-bit integer part, point, the digits of 120
// words (one of them dropped again) and their commas, with room to spare.
constexpr int kMaxText = 3200;

// FixedNumber::Format into text, at most `limit` - 1 characters before the
// grouping; returns the length.
int FormatText(const FixedNumber& number, int bits, bool grouping, long limit,
               char (&text)[kMaxText]) {
  const int count = number.count;
  if (bits == FixedNumber::kAllBits) bits = 64 * count - 69;
  FixedNumber magnitude;
  magnitude.CopyFrom(number);
  const bool negative = number.Sign() < 0;
  if (negative) magnitude.Negate();
  Word* value = magnitude.Value();

  text[0] = negative ? '-' : '+';
  const auto integer = std::to_chars(text + 1, text + kMaxText, IntegerPart(value, count));
  int length = int(integer.ptr - text);
  if (length + 1 < limit) {
    const int point = length;
    text[length++] = '.';
    bits = std::clamp(bits, 0, 64 * count - 68);
    double budget = (bits + 1) / std::log2(10.0);
    ClearIntegerPart(value, count);
    // Words below the lowest non-zero one stay zero under x10; skip them.
    int lowest = 0;
    while (lowest < count - 2 && value[lowest] == 0) ++lowest;
    while (budget >= 0 && length + 1 < limit) {
      FixedMultiplyByWord(value + lowest, value + lowest, 10, count - lowest);
      text[length++] = char('0' + IntegerPart(value, count));
      ClearIntegerPart(value, count);
      budget -= 1;
    }
    // The last digit only rounds the one before it, half up, carrying leftward
    // over the point into the integer digits.
    if (length > point + 1 && text[--length] >= '5') {
      int i = length;
      bool carried = true;
      while (carried && i-- > 1) {
        if (text[i] == '.') continue;
        carried = text[i] == '9';
        text[i] = carried ? '0' : char(text[i] + 1);
      }
      if (carried) {
        std::memmove(text + 2, text + 1, length - 1);
        text[1] = '1';
        ++length;
      }
    }
  }
  const char* point = static_cast<const char*>(std::memchr(text, '.', length));
  if (grouping && point) {
    // A comma after every third fraction digit that has another behind it.
    char digits[kMaxText];
    const int first = int(point - text) + 1;
    const int digitCount = length - first;
    std::memcpy(digits, text + first, digitCount);
    length = first;
    for (int k = 0; k < digitCount; ++k) {
      text[length++] = digits[k];
      if ((k + 1) % 3 == 0 && k + 1 < digitCount) text[length++] = ',';
    }
  }
  return length;
}

}  // namespace

int FixedNumber::Parse(const char* text) {
  return Parse(std::string_view(text ? text : "0"));
}

int FixedNumber::Parse(std::string_view text) {
  SetZero();
  std::size_t p = 0;
  const std::size_t end = text.size();
  auto skipSpace = [&] {
    while (p < end && IsSpace(text[p])) ++p;
  };
  skipSpace();
  bool negative = false;
  if (p < end && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
  skipSpace();
  while (p < end && text[p] == '0') ++p;

  std::uint64_t whole = 0;
  for (;;) {
    if (whole >= std::uint64_t(kSaturation)) return kParseTooLarge;
    if (p == end || !(IsDigit(text[p]) || text[p] == ',')) break;
    if (text[p] != ',') whole = whole * 10 + (text[p] - '0');
    ++p;
  }
  words[kMaxWords - 1] = whole / 8;
  words[kMaxWords - 2] = (whole % 8) << 61;

  if (p < end && IsSpace(text[p])) {
    skipSpace();
    if (p < end) return kParseBadCharacter;
  } else if (p < end && text[p] == '.') {
    ++p;
    char digits[kMaxFractionDigits];
    int length = 0;
    while (p < end && (IsDigit(text[p]) || text[p] == ',')) {
      if (length == kMaxFractionDigits) return kParseTooManyDigits;
      if (text[p] != ',') digits[length++] = text[p];
      ++p;
    }
    // Whatever follows the digits (after white space) is not part of the number.
    OrDecimalFraction({digits, std::size_t(length)}, 64 * count - kIntegerBits, Value());
  } else if (p < end) {
    return kParseBadCharacter;
  }
  if (negative) Negate();
  return kParseOk;
}

void FixedNumber::Format(char* buffer, int size, int bits, bool grouping) const {
  if (size <= 0) return;
  char text[kMaxText];
  const int length =
      std::min(FormatText(*this, bits, grouping, std::min(size, kMaxText), text), size - 1);
  std::memcpy(buffer, text, length);
  buffer[length] = '\0';
}

std::string FixedNumber::Format(int bits, bool grouping) const {
  char text[kMaxText];
  return std::string(text, FormatText(*this, bits, grouping, kMaxText, text));
}

}  // namespace engine
