// The program's arbitrary-precision real number: a signed two's-complement
// fixed-point value of 4 to 120 64-bit words with 67 integer bits, and FixedPair,
// two of them as a complex point. The explorer and the formula plug-ins compile
// this one definition, so every result here is fixed to the last bit.
//
// The value lives in the top `count` words of `words` (least significant first,
// index 119 always the top word) and is W / 2^(64*count - 67), W the signed
// integer those words form: the top word counts in units of 8 and 1.0 is bit 61
// of word 118. Words below the value hold anything and are never read as part
// of it, so shortening the count truncates the value and lengthening it keeps
// the value only when the words uncovered are zero.
//
// Every operation works in place on the receiver, at the receiver's count; an
// operand whose count differs is aligned at its top word, its missing low words
// read as zero. No operation allocates: temporaries live on the stack.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "fixmath/WordArray.h"

namespace framework {
class AbstractFile;
}

namespace engine {

using framework::AbstractFile;

struct NewtonState;

struct FixedNumber {
  using Word = fixmath::Word;

  static constexpr int kMaxWords = 120;
  static constexpr int kMinWords = 4;
  static constexpr int kIntegerBits = 67;
  // Products and quotients that overflow, and text or doubles beyond the
  // range, end at this magnitude (99,999,999 for text and doubles).
  static constexpr std::int64_t kSaturation = 100000000;
  // Format's bit count for "every bit the count holds".
  static constexpr int kAllBits = -1000;
  static constexpr int kMaxFractionDigits = 3119;

  // Parse results. On kParseBadCharacter and kParseTooManyDigits the number
  // holds the unsigned integer part; on kParseTooLarge it is 0.
  static constexpr int kParseOk = 0;
  static constexpr int kParseTooLarge = 1;
  static constexpr int kParseBadCharacter = 2;
  static constexpr int kParseTooManyDigits = 3;

  // Count 120; the words are left as they are: give the number a value first.
  FixedNumber() : count(kMaxWords) {}

  Word* Value() { return words + kMaxWords - count; }
  const Word* Value() const { return words + kMaxWords - count; }

  // The count and the top `count` words of other; the words below stay as they were.
  FixedNumber& CopyFrom(const FixedNumber& other);
  FixedNumber& SetZero();

  FixedNumber& Negate();
  // -1, 0 or 1.
  int Sign() const;
  bool IsLess(const FixedNumber& other) const;
  // Every word but the lowest equal, the lowest within 4999 either way.
  bool IsNearlyEqual(const FixedNumber& other) const;

  // this += other and this -= other, wrapping modulo 2^(64*count). other may be this.
  FixedNumber& Add(const FixedNumber& other);
  FixedNumber& Subtract(const FixedNumber& other);

  // x 2^bits, negative bits shifting right. Whole bytes move first, the rest of
  // a right shift divides toward zero (so a right shift rounds whole bytes
  // toward minus infinity and the last bits toward zero). Bits leaving the top
  // are lost; a shift by the whole count or more leaves only the fill.
  FixedNumber& ShiftLeft(int bits);
  FixedNumber& ShiftRight(int bits);

  // x factor, wrapping; / divisor, truncating toward zero (divisor 0 changes nothing).
  FixedNumber& MultiplyInt(int factor);
  FixedNumber& DivideInt(int divisor);
  // x factor, the factor quantised to steps of 2^-24 after halving it below
  // 100 (doubling the number as often), the 24 lowest bits dropped first. A
  // factor that is not finite gives 0, as endless doubling would.
  FixedNumber& ScaleBy(double factor);

  // this x other, or this^2 when other is this very object, through the kernel
  // tables: the truncated product, saturating at +-kSaturation by a test on
  // the top words. The two words below the value serve as working room.
  FixedNumber& Multiply(const FixedNumber& other);
  // this / other, saturating at +-kSaturation; division by zero gives +kSaturation.
  FixedNumber& Divide(const FixedNumber& other);
  // result = 1 / operand, operand positive.
  static void Reciprocal(FixedNumber& result, const FixedNumber& operand);
  // result = sqrt(operand), operand not negative; the operand is working
  // storage and may be changed.
  static void SquareRoot(FixedNumber& result, FixedNumber& operand);
  // One Newton step of Reciprocal and SquareRoot: stores the new estimate and
  // widens the working count; false once the iteration has converged.
  static bool NewtonUpdate(NewtonState& state, const FixedNumber& estimate);

  // The value from its three leading words; 0 for zero.
  double ToDouble() const;
  // The magnitude capped at 99,999,999; NaN gives 0.
  FixedNumber& FromDouble(double x);
  // log2 |value|; -1,000,000 for zero.
  double Log2Magnitude() const;
  // Leading bits equal to the sign bit, the sign bit included, minus 67:
  // k for a positive value in [2^-(k+1), 2^-k); 64 * count - 67 for zero.
  int LeadingBits() const;
  // r with this / other ~ r * 2^exponent, |log2 r| <= 100; exponent may be null.
  double RatioTo(const FixedNumber& other, int* exponent = nullptr) const;

  // Decimal text: optional sign, integer digits and "," (ignored), then "."
  // and fraction digits and "," (ignored), truncated to the count's bits; what
  // follows a fraction after white space is ignored. Null text reads as "0".
  int Parse(const char* text);
  int Parse(std::string_view text);
  // "+" or "-", the integer part, "." and the fraction digits that `bits`
  // binary places (kAllBits: every place) justify, the last of them rounded
  // half up; with grouping a "," after every third fraction digit. The buffer
  // form writes at most size - 1 characters and a terminator.
  void Format(char* buffer, int size, int bits, bool grouping) const;
  std::string Format(int bits, bool grouping) const;

  // n big-endian two's-complement bytes from the stream standing for
  // S * 2^(35 - 8n): the first byte lands in bits 24..31 of the top word and
  // its sign fills bits 32..63. All 120 words are cleared first; bytes below
  // word 0 are dropped, bytes the stream lacks read as 0.
  FixedNumber& ReadBytes(AbstractFile& stream, int n);
  // n big-endian bytes standing for S * 2^(3 - 8n): they fill the word below
  // the top from its most significant byte down, the top word holds the sign.
  FixedNumber& LoadBigEndian(const unsigned char* bytes, int n);

  Word guardWords[3];  // room below the value; never part of it
  Word words[kMaxWords];
  std::int32_t count;
};

static_assert(std::is_standard_layout_v<FixedNumber>);
static_assert(sizeof(FixedNumber) == 992);

// A complex point: x the real part, y the imaginary part.
struct FixedPair {
  // result = x^2 + y^2 at the count of x.
  void SumOfSquares(FixedNumber& result) const;
  FixedNumber SumOfSquares() const;

  FixedNumber x;
  FixedNumber y;
};

// The working record of Reciprocal and SquareRoot: the estimate, the operand,
// and the counts of the iteration, which starts narrow and doubles its width.
struct NewtonState {
  FixedNumber estimate;
  FixedNumber operand;
  std::int32_t fullCount = 0;
  std::int32_t workingCount = 0;
  std::int32_t steps = 0;
};

}  // namespace engine
