#include "engine/FixedNumber.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "fixmath/FixedKernelTables.h"
#include "fixmath/ThreeWordProducts.h"
#include "fixmath/WordArrayPrimitives.h"
#include "framework/AbstractFile.h"
#include "platform/Assert.h"

namespace engine {

using fixmath::FixedAdd3;
using fixmath::FixedAddInPlace;
using fixmath::FixedDivideByWord;
using fixmath::FixedMultiplyByWord;
using fixmath::FixedNegateInPlace;
using fixmath::FixedSubtractInPlace;
using Word = FixedNumber::Word;

// The byte windows below assume the words' bytes lie least significant first.
static_assert(std::endian::native == std::endian::little);

namespace {

constexpr int kMaxWords = FixedNumber::kMaxWords;

// The kernels check nothing: a word count within their tables, and a second
// operand that does not begin two or more words below the first and reach
// into it.
void ExpectKernelCall(int n, const Word* a, const Word* b) {
  KELVANE_ASSERT(n >= fixmath::kMinKernelWords && n <= fixmath::kMaxKernelWords);
  const auto first = reinterpret_cast<std::uintptr_t>(a);
  const auto second = reinterpret_cast<std::uintptr_t>(b);
  KELVANE_ASSERT(second + sizeof(Word) >= first || second + n * sizeof(Word) <= first);
}
constexpr Word kTopBit = Word(1) << 63;
constexpr double kLn2 = 0.6931471805599453;

bool IsNegative(const FixedNumber& number) {
  return number.words[kMaxWords - 1] & kTopBit;
}

unsigned char* BytesOf(Word* words) {
  return reinterpret_cast<unsigned char*>(words);
}

const unsigned char* BytesOf(const Word* words) {
  return reinterpret_cast<const unsigned char*>(words);
}

// The top `count` words of other as an operand of an operation at `count`: other's
// own words when it has that many, else its value above zeros in scratch.
inline const Word* AlignedOperand(const FixedNumber& other, int count, Word* scratch) {
  if (other.count >= count) return other.words + kMaxWords - count;
  const int missing = count - other.count;
  std::memset(scratch, 0, sizeof(Word) * missing);
  std::memcpy(scratch + missing, other.Value(), sizeof(Word) * other.count);
  return scratch;
}

// The multiply's saturation test on the operands' top words, t1 x t2 x 64 >
// 10^8 in doubles. Top words below 2^10 cannot pass it: most products skip
// the conversions.
bool Saturates(Word t1, Word t2) {
  if (((t1 | t2) >> 10) == 0) return false;
  return double(t1) * double(t2) * 64 > double(FixedNumber::kSaturation);
}

void SetSaturated(FixedNumber& number, bool negative) {
  number.SetZero();
  number.words[kMaxWords - 1] = FixedNumber::kSaturation / 8;
  if (negative) number.Negate();
}

// Leading zero 16-bit units of an unsigned value of `count` words, at most 4 * count.
int LeadingZeroUnits(const Word* value, int count) {
  for (int k = count - 1; k >= 0; --k) {
    if (value[k]) return 4 * (count - 1 - k) + std::countl_zero(value[k]) / 16;
  }
  return 4 * count;
}

// The multiply's windows sit at any even byte: their words move through 8-byte
// copies, never through a Word* that is not aligned (the kernels take them the
// same way).
[[gnu::always_inline]] inline Word LoadAt(const unsigned char* bytes) {
  Word word;
  __builtin_memcpy(&word, bytes, 8);
  return word;
}

// The first byte of a number's value. The units a window reaches below it, at
// most 7, lie in the same object: in the words below a shorter value, or in
// the guard words.
unsigned char* ValueBytes(FixedNumber& number) {
  return reinterpret_cast<unsigned char*>(&number) + offsetof(FixedNumber, words) +
         sizeof(Word) * (kMaxWords - number.count);
}

// Makes the units a window reaches below the value, at most 7, read as zero:
// the two words below it hold nothing of the value and are cleared whole.
void ClearBelowValue(FixedNumber& number) {
  std::memset(ValueBytes(number) - 16, 0, 16);
}

// destination = source over count words, without a library call for a few dozen bytes.
void CopyWords(const Word* source, Word* destination, int count) {
  int k = 0;
  for (; k + 2 <= count; k += 2) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + k),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + k)));
  }
  if (k < count) destination[k] = source[k];
}

// destination = -source over count words, in one pass; destination may be source.
void NegateInto(const Word* source, Word* destination, int count) {
  int k = 0;
  for (; k < count && source[k] == 0; ++k) destination[k] = 0;
  if (k < count) {
    destination[k] = Word(0) - source[k];
    ++k;
  }
  const __m128i ones = _mm_set1_epi64x(-1);
  for (; k + 2 <= count; k += 2) {
    const __m128i pair = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + k));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + k), _mm_xor_si128(pair, ones));
  }
  if (k < count) destination[k] = ~source[k];
}

// Makes the value the n-word window moved so that its lowest 16-bit unit lands
// on unit `unit` of the value (at least -7; what falls below the value is
// dropped, and the window never reaches above it), zero elsewhere, times 8
// and, with `negate`, negated. Each word of the window is read once and each
// word of the value written once, from the bottom up, so the window may lie
// apart from the value or inside it at or above the place it moves to.
[[gnu::always_inline]] inline void PlaceTimesEight(const unsigned char* window, int n, int unit,
                                                   Word* value, int count, bool negate) {
  // The window's bit 0 lands on bit 64q + r of the value, r being 3, 19, 35
  // or 51: word k is made of window words k - q and k - q - 1, and q + n is
  // at most count.
  const int shift = 16 * unit + 3;
  const int q = shift >> 6;
  const unsigned r = shift & 63;
  // Negation is ~x + 1: the flip goes with the pass, the carry follows it.
  const Word flip = negate ? ~Word(0) : 0;
  int k = 0;
  for (; k < q; ++k) value[k] = flip;
  // Two words a step; the window word below a pair is the upper one of the
  // pair before, kept in a register, never read again.
  const Word first = q < 0 ? LoadAt(window + 8 * (-q - 1)) : 0;
  __m128i before = _mm_slli_si128(_mm_cvtsi64_si128(std::int64_t(first)), 8);
  const __m128i up = _mm_cvtsi32_si128(int(r)), down = _mm_cvtsi32_si128(int(64 - r));
  const __m128i flips = _mm_set1_epi64x(std::int64_t(flip));
  const int end = q + n;
  for (; k + 2 <= end; k += 2) {
    const __m128i pair = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window + 8 * (k - q)));
    const __m128i below =
        _mm_castpd_si128(_mm_shuffle_pd(_mm_castsi128_pd(before), _mm_castsi128_pd(pair), 1));
    const __m128i placed = _mm_or_si128(_mm_sll_epi64(pair, up), _mm_srl_epi64(below, down));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(value + k), _mm_xor_si128(placed, flips));
    before = pair;
  }
  Word low = Word(_mm_cvtsi128_si64(_mm_unpackhi_epi64(before, before)));
  if (k < end) {
    const Word high = LoadAt(window + 8 * (k - q));
    value[k++] = ((high << r) | (low >> (64 - r))) ^ flip;
    low = high;
  }
  if (k < count) value[k++] = (low >> (64 - r)) ^ flip;
  for (; k < count; ++k) value[k] = flip;
  // Bits moved below the value are dropped before the x 8, not after it.
  if (shift < 3) value[0] = (value[0] & ~Word(7)) | (flip & 7);
  if (negate) {
    for (k = 0; k < count && ++value[k] == 0; ++k) {
    }
  }
}

// The magnitude's words from its first non-zero word down, at most three (fewer
// at the bottom of the value). Returns how many were found, 0 for zero; `below`
// tells how many words lie above the first of them.
int LeadingMagnitudeWords(const FixedNumber& number, Word (&out)[3], int* below) {
  const Word* value = number.Value();
  const int count = number.count;
  const bool negative = IsNegative(number);
  // The negation ~w + 1 carries up to the lowest non-zero word: that word
  // becomes -w, the words above ~w, the words below stay zero.
  int lowest = 0;
  if (negative) {
    while (lowest < count && value[lowest] == 0) ++lowest;
  }
  auto magnitude = [&](int k) -> Word {
    if (!negative) return value[k];
    if (k < lowest) return 0;
    return k == lowest ? Word(0) - value[k] : ~value[k];
  };
  for (int k = count - 1; k >= 0; --k) {
    const Word top = magnitude(k);
    if (top == 0) continue;
    *below = count - 1 - k;
    int found = 0;
    for (int w = k; w >= 0 && found < 3; --w) out[found++] = w == k ? top : magnitude(w);
    return found;
  }
  return 0;
}

// -bits, the one negative shift without an opposite taken as the largest
// (both shift every bit out).
int Opposite(int bits) {
  return bits == INT32_MIN ? INT32_MAX : -bits;
}

// Subtracts 2.0 from the word below the top, borrowing from the top word.
void SubtractTwo(FixedNumber& number) {
  Word& below = number.words[kMaxWords - 2];
  const Word two = Word(1) << 62;
  if (below < two) --number.words[kMaxWords - 1];
  below -= two;
}

}  // namespace

FixedNumber& FixedNumber::CopyFrom(const FixedNumber& other) {
  if (&other == this) return *this;
  count = other.count;
  std::memcpy(Value(), other.Value(), sizeof(Word) * count);
  return *this;
}

FixedNumber& FixedNumber::SetZero() {
  std::memset(Value(), 0, sizeof(Word) * count);
  return *this;
}

FixedNumber& FixedNumber::Negate() {
  FixedNegateInPlace(Value(), count);
  return *this;
}

int FixedNumber::Sign() const {
  if (IsNegative(*this)) return -1;
  const Word* value = Value();
  for (int k = count - 1; k >= 0; --k) {
    if (value[k]) return 1;
  }
  return 0;
}

bool FixedNumber::IsLess(const FixedNumber& other) const {
  Word scratch[kMaxWords];
  const Word* a = Value();
  const Word* b = AlignedOperand(other, count, scratch);
  if (a[count - 1] != b[count - 1]) {
    return std::int64_t(a[count - 1]) < std::int64_t(b[count - 1]);
  }
  // Equal top words: the difference cannot wrap, so its sign is the first
  // unsigned difference from the top.
  for (int k = count - 2; k >= 0; --k) {
    if (a[k] != b[k]) return a[k] < b[k];
  }
  return false;
}

bool FixedNumber::IsNearlyEqual(const FixedNumber& other) const {
  Word scratch[kMaxWords];
  const Word* a = Value();
  const Word* b = AlignedOperand(other, count, scratch);
  for (int k = count - 1; k >= 1; --k) {
    if (a[k] != b[k]) return false;
  }
  return (a[0] > b[0] ? a[0] - b[0] : b[0] - a[0]) <= 4999;
}

FixedNumber& FixedNumber::Add(const FixedNumber& other) {
  Word scratch[kMaxWords];
  FixedAddInPlace(AlignedOperand(other, count, scratch), Value(), count);
  return *this;
}

FixedNumber& FixedNumber::Subtract(const FixedNumber& other) {
  Word scratch[kMaxWords];
  FixedSubtractInPlace(AlignedOperand(other, count, scratch), Value(), count);
  return *this;
}

FixedNumber& FixedNumber::ShiftLeft(int bits) {
  if (bits < 0) return ShiftRight(Opposite(bits));
  if (bits == 0) return *this;
  unsigned char* bytes = BytesOf(Value());
  const long total = 8L * count;
  const long move = std::min<long>(bits / 8, total);
  std::memmove(bytes + move, bytes, total - move);
  std::memset(bytes, 0, move);
  const int rest = bits % 8;
  if (rest == 1) {
    FixedAddInPlace(Value(), Value(), count);
  } else if (rest > 1) {
    FixedMultiplyByWord(Value(), Value(), Word(1) << rest, count);
  }
  return *this;
}

FixedNumber& FixedNumber::ShiftRight(int bits) {
  if (bits < 0) return ShiftLeft(Opposite(bits));
  if (bits == 0) return *this;
  const bool negative = IsNegative(*this);
  unsigned char* bytes = BytesOf(Value());
  const long total = 8L * count;
  const long move = std::min<long>(bits / 8, total);
  std::memmove(bytes, bytes + move, total - move);
  std::memset(bytes + total - move, negative ? 0xFF : 0x00, move);
  if (bits % 8) DivideInt(1 << (bits % 8));
  return *this;
}

FixedNumber& FixedNumber::MultiplyInt(int factor) {
  const Word magnitude = factor < 0 ? Word(0) - Word(std::int64_t(factor)) : Word(factor);
  FixedMultiplyByWord(Value(), Value(), magnitude, count);
  if (factor < 0) Negate();
  return *this;
}

FixedNumber& FixedNumber::DivideInt(int divisor) {
  const bool negative = IsNegative(*this);
  if (negative) Negate();
  const Word magnitude = divisor < 0 ? Word(0) - Word(std::int64_t(divisor)) : Word(divisor);
  FixedDivideByWord(Value(), Value(), magnitude, count);
  if (negative != (divisor < 0)) Negate();
  return *this;
}

FixedNumber& FixedNumber::ScaleBy(double factor) {
  // Doubling without end wraps every bit out of the number.
  if (!std::isfinite(factor)) return SetZero();
  double a = std::fabs(factor);
  while (a > 100) {
    a *= 0.5;
    FixedAddInPlace(Value(), Value(), count);
  }
  constexpr double kOne = 16777216.0;  // 2^24
  const Word q = Word(a * kOne + 0.5);
  if (q != Word(kOne)) {
    ShiftRight(24);
    FixedMultiplyByWord(Value(), Value(), q, count);
  }
  if (factor < 0) Negate();
  return *this;
}

namespace {

// x = x^2 for a non-negative x that passed the saturation test, its value
// having i leading zero units.
[[gnu::always_inline]] inline void SquareMagnitude(FixedNumber& x, int i) {
  const int n0 = x.count;
  const int c = std::max(i, 2 * i - 4);
  if (c >= 4 * n0) {
    x.SetZero();
    return;
  }
  const int n = std::max(n0 - c / 4, 2);
  const int unit = 4 * n0 - 4 * n - i;
  if (unit < 0) ClearBelowValue(x);
  const unsigned char* bytes = ValueBytes(x);
  alignas(16) Word square[kMaxWords];
  const auto* source = reinterpret_cast<const Word*>(bytes + 2 * unit);
  ExpectKernelCall(n, square, source);
  fixmath::FixedSquareKernelTable[n](square, source);
  PlaceTimesEight(BytesOf(square), n, 4 * n0 + 4 - 4 * n - 2 * i, x.Value(), n0, false);
}

// x = x * other for the magnitudes x and otherValue (x's count of words) that
// passed the saturation test, with j and i leading zero units, negated when
// `negative`. otherValue is either the other operand's own words or `copy`,
// a scratch array of x's count with two zero words below it.
[[gnu::always_inline]] inline void MultiplyMagnitudes(FixedNumber& x, const Word* otherValue,
                                                      Word* copy, int i, int j, bool negative) {
  const int n0 = x.count;
  const int d = i + j - 4;  // never negative past the saturation test
  const int e = std::max({i, j, d});
  if (e >= 4 * n0) {
    x.SetZero();
    return;
  }
  const int n = std::max(n0 - e / 4, 2);
  const int unitA = 4 * n0 - 4 * n - j, unitB = 4 * n0 - 4 * n - i;
  if (unitA < 0) ClearBelowValue(x);
  auto* windowA = reinterpret_cast<Word*>(ValueBytes(x) + 2 * unitA);
  // The product forms in place in x's window when the other window lies in
  // the other's own words and the product moves down or stays (i >= 4); else
  // in the copy's window, with x's window as the other factor.
  Word* product;
  if (otherValue != copy && unitB >= 0 && i >= 4) {
    product = windowA;
    const auto* other = reinterpret_cast<const Word*>(BytesOf(otherValue) + 2 * unitB);
    ExpectKernelCall(n, product, other);
    fixmath::FixedMultiplyKernelTable[n](product, other);
  } else {
    if (otherValue != copy) CopyWords(otherValue, copy, n0);
    product = reinterpret_cast<Word*>(BytesOf(copy) + 2 * unitB);
    ExpectKernelCall(n, product, windowA);
    fixmath::FixedMultiplyKernelTable[n](product, windowA);
  }
  PlaceTimesEight(BytesOf(product), n, 4 * n0 - 4 * n - d, x.Value(), n0, negative);
}

}  // namespace

FixedNumber& FixedNumber::Multiply(const FixedNumber& other) {
  const int n0 = count;
  Word* value = Value();

  // Magnitudes in [2^-13, 2^19), nearly all that occur, have 3 or 4 leading
  // zero units, and with them the windows follow from the count alone. Taking
  // those through a branch rather than arithmetic on the counted units lets
  // the kernel start before the counting is done.
  if (&other == this) {
    if (IsNegative(*this)) Negate();
    if (count <= 4 && words[kMaxWords - 1] == 0) {
      fixmath::FixedSquare3To4(words + kMaxWords - 4, words + kMaxWords - 4);
      return *this;
    }
    if (Saturates(words[kMaxWords - 1], words[kMaxWords - 1])) {
      SetSaturated(*this, false);
      return *this;
    }
    const int i = LeadingZeroUnits(value, n0);
    if (i == 4) {
      SquareMagnitude(*this, 4);
    } else if (i == 3) {
      SquareMagnitude(*this, 3);
    } else {
      SquareMagnitude(*this, i);
    }
    return *this;
  }

  auto isSignExtension = [](const FixedNumber& f) {
    const Word top = f.words[kMaxWords - 1], below = f.words[kMaxWords - 2];
    return top == ((below & kTopBit) ? ~Word(0) : 0);
  };
  if (count <= 4 && isSignExtension(*this) && isSignExtension(other)) {
    fixmath::FixedMultiply3To4(words + kMaxWords - 4, other.words + kMaxWords - 4);
    return *this;
  }

  // The other operand's magnitude: its own words when positive and long
  // enough, else a zero-extended or negated copy, above two zero words that
  // its windows may reach into.
  alignas(16) Word scratch[kMaxWords + 2];
  scratch[0] = scratch[1] = 0;
  Word* const copy = scratch + 2;
  const Word* otherValue = AlignedOperand(other, n0, copy);
  const bool otherNegative = otherValue[n0 - 1] & kTopBit;
  if (otherNegative) {
    NegateInto(otherValue, copy, n0);
    otherValue = copy;
  }
  const bool negative = IsNegative(*this) != otherNegative;
  if (IsNegative(*this)) Negate();

  if (Saturates(value[n0 - 1], otherValue[n0 - 1])) {
    SetSaturated(*this, negative);
    return *this;
  }
  const int i = LeadingZeroUnits(otherValue, n0);
  const int j = LeadingZeroUnits(value, n0);
  if (i == 4 && j == 4) {
    MultiplyMagnitudes(*this, otherValue, copy, 4, 4, negative);
  } else if (i == 3 && j == 3) {
    MultiplyMagnitudes(*this, otherValue, copy, 3, 3, negative);
  } else {
    MultiplyMagnitudes(*this, otherValue, copy, i, j, negative);
  }
  return *this;
}

FixedNumber& FixedNumber::Divide(const FixedNumber& other) {
  const int entryCount = count;
  FixedNumber divisor;
  divisor.count = count;
  Word scratch[kMaxWords];
  std::memcpy(divisor.Value(), AlignedOperand(other, count, scratch), sizeof(Word) * count);
  if (divisor.Sign() == 0) {
    SetSaturated(*this, false);
    return *this;
  }
  // Bring both up until the larger has no leading zero bits to spare, and drop
  // the low words that this emptied.
  const int m = std::max(0, std::min(LeadingBits(), divisor.LeadingBits()));
  ShiftLeft(m);
  divisor.ShiftLeft(m);
  const int reduced = std::max(count - m / 64, kMinWords);
  count = divisor.count = reduced;

  const bool negative = IsNegative(*this) != IsNegative(divisor);
  if (IsNegative(*this)) Negate();
  if (IsNegative(divisor)) divisor.Negate();
  const double divisorDouble = divisor.ToDouble();
  const double q = ToDouble() / divisorDouble;
  if (divisorDouble == 0 || std::fabs(q) >= double(kSaturation)) {
    SetSaturated(*this, negative);
  } else {
    const int f = divisor.LeadingBits();
    divisor.ShiftLeft(f);  // now in [0.5, 1)
    FixedNumber reciprocal;
    Reciprocal(reciprocal, divisor);
    Multiply(reciprocal);
    ShiftLeft(f);
    if (negative) Negate();
  }
  if (reduced != entryCount) {
    std::memset(words + kMaxWords - entryCount, 0, sizeof(Word) * (entryCount - reduced));
    count = entryCount;
  }
  return *this;
}

void FixedNumber::Reciprocal(FixedNumber& result, const FixedNumber& operand) {
  NewtonState state;
  state.estimate.count = operand.count;
  state.estimate.FromDouble(1 / operand.ToDouble());
  state.operand.CopyFrom(operand);
  state.fullCount = operand.count;
  state.workingCount = std::min(state.fullCount, 5);
  state.estimate.count = state.operand.count = state.workingCount;
  FixedNumber next;
  do {
    next.CopyFrom(state.estimate).Multiply(state.operand);
    SubtractTwo(next);
    next.Negate().Multiply(state.estimate);  // x (2 - x d)
  } while (NewtonUpdate(state, next));
  result.CopyFrom(state.estimate);
}

void FixedNumber::SquareRoot(FixedNumber& result, FixedNumber& operand) {
  if (operand.Sign() == 0) {
    result.CopyFrom(operand);
    return;
  }
  // A small operand is scaled up by an even number of whole words, so that
  // the double start and the narrow first steps still see its digits.
  const int leading = operand.LeadingBits();
  int scale = 0;
  if (leading > 256 && operand.count > 5) {
    scale = 2 * (leading / 128);
    if (operand.count - scale < kMinWords) scale = (operand.count - kMinWords) & ~1;
    operand.ShiftLeft(64 * scale);
    operand.count -= scale;
  }
  NewtonState state;
  state.estimate.count = operand.count;
  state.estimate.FromDouble(std::sqrt(operand.ToDouble()));
  state.operand.CopyFrom(operand);
  state.fullCount = operand.count;
  state.workingCount = std::min(state.fullCount, 5);
  auto topIsZero = [&](int n) {
    const Word* top = state.estimate.words + kMaxWords - n;
    return std::all_of(top, top + n, [](Word w) { return w == 0; });
  };
  while (state.workingCount < state.fullCount && topIsZero(state.workingCount)) {
    state.workingCount = std::min(2 * state.workingCount, state.fullCount);
  }
  state.estimate.count = state.operand.count = state.workingCount;
  FixedNumber next;
  do {
    next.CopyFrom(state.operand);
    if (next.Sign() != 0) next.Divide(state.estimate);
    next.Add(state.estimate).DivideInt(2);  // (d / x + x) / 2
  } while (NewtonUpdate(state, next));

  FixedNumber& root = state.estimate;
  if (scale > 0) {
    const int widened = state.fullCount + scale;
    std::memset(root.words + kMaxWords - widened, 0, sizeof(Word) * (widened - root.count));
    root.count = widened;
    root.ShiftRight(32 * scale);
  }
  result.CopyFrom(root);
}

bool FixedNumber::NewtonUpdate(NewtonState& state, const FixedNumber& estimate) {
  FixedNumber change;
  change.CopyFrom(state.estimate).Subtract(estimate);
  state.estimate.CopyFrom(estimate);
  ++state.steps;
  if ((std::int64_t(1) << std::min(state.steps, 62)) > 2 * std::int64_t(state.fullCount)) {
    return false;
  }
  if (state.workingCount == state.fullCount) {
    // Stop once the bits still changing are fewer than those that agree.
    const int agreeing = change.LeadingBits();
    const int changing = 64 * state.fullCount - agreeing - kIntegerBits;
    return !(changing <= 0 || changing < agreeing - 5);
  }
  state.workingCount = std::min(2 * state.workingCount, state.fullCount);
  state.estimate.count = state.operand.count = state.workingCount;
  return true;
}

double FixedNumber::ToDouble() const {
  Word top[3];
  int below = 0;
  const int found = LeadingMagnitudeWords(*this, top, &below);
  if (found == 0) return 0;
  double sum = std::ldexp(double(top[0]), 3 - 64 * below);
  for (int k = 1; k < found; ++k) sum += std::ldexp(double(top[k]), 3 - 64 * (below + k));
  return IsNegative(*this) ? -sum : sum;
}

FixedNumber& FixedNumber::FromDouble(double x) {
  SetZero();
  if (std::isnan(x)) return *this;
  double a = std::fabs(x);
  if (a >= double(kSaturation)) a = double(kSaturation - 1);
  const auto whole = std::uint64_t(a);
  words[kMaxWords - 1] = whole / 8;
  words[kMaxWords - 2] = (whole % 8) << 61;
  // The fraction's binary digits down to the last bit of the count: g = M 2^E
  // exactly, placed at bit E of the fraction bits and truncated below bit 0.
  const double g = a - double(whole);
  if (g > 0) {
    int exponent = 0;
    const auto mantissa = std::uint64_t(std::ldexp(std::frexp(g, &exponent), 53));
    const int offset = exponent - 53 + 64 * count - kIntegerBits;
    Word* value = Value();
    if (offset >= 0) {
      value[offset / 64] |= mantissa << (offset % 64);
      if (offset % 64 > 11) value[offset / 64 + 1] |= mantissa >> (64 - offset % 64);
    } else if (offset > -64) {
      value[0] |= mantissa >> -offset;
    }
  }
  if (x < 0) Negate();
  return *this;
}

double FixedNumber::Log2Magnitude() const {
  Word top[3];
  int below = 0;
  const int found = LeadingMagnitudeWords(*this, top, &below);
  if (found == 0) return -1000000;
  double sum = double(top[0]);
  for (int k = 1; k < found; ++k) sum += std::ldexp(double(top[k]), -64 * k);
  return std::log(sum) / kLn2 + 3 - 64.0 * below;
}

int FixedNumber::LeadingBits() const {
  const Word fill = IsNegative(*this) ? ~Word(0) : 0;
  const Word* value = Value();
  for (int k = count - 1; k >= 0; --k) {
    const Word differing = value[k] ^ fill;
    if (differing) return 64 * (count - 1 - k) + std::countl_zero(differing) - kIntegerBits;
  }
  return 64 * count - kIntegerBits;
}

double FixedNumber::RatioTo(const FixedNumber& other, int* exponent) const {
  double a = Log2Magnitude() - other.Log2Magnitude();
  int shift = 0;
  while (a < -100) {
    a += 50;
    shift -= 50;
  }
  while (a > 100) {
    a -= 50;
    shift += 50;
  }
  if (exponent) *exponent = shift;
  const double r = std::exp(a * kLn2);
  return Sign() != other.Sign() ? -r : r;
}

FixedNumber& FixedNumber::ReadBytes(AbstractFile& stream, int n) {
  std::memset(words, 0, sizeof(words));
  // The first byte is bits 24..31 of the top word, byte 955 of the array.
  constexpr int kFirstByte = 8 * (kMaxWords - 1) + 3;
  unsigned char* bytes = BytesOf(words);
  unsigned char first = 0;
  for (int k = 0; k < n; ++k) {
    unsigned char byte = 0;
    if (!stream.Read(&byte, 1)) byte = 0;
    if (k == 0) first = byte;
    if (k <= kFirstByte) bytes[kFirstByte - k] = byte;
  }
  if (first & 0x80) words[kMaxWords - 1] |= 0xFFFFFFFF00000000;
  return *this;
}

FixedNumber& FixedNumber::LoadBigEndian(const unsigned char* bytes, int n) {
  SetZero();
  words[kMaxWords - 1] = n > 0 && (bytes[0] & 0x80) ? ~Word(0) : 0;
  // The first byte is the most significant byte of the word below the top.
  constexpr int kFirstByte = 8 * (kMaxWords - 1) - 1;
  const int lowest = 8 * (kMaxWords - count);
  unsigned char* out = BytesOf(words);
  for (int k = 0; k < n && kFirstByte - k >= lowest; ++k) out[kFirstByte - k] = bytes[k];
  return *this;
}

void FixedPair::SumOfSquares(FixedNumber& result) const {
  FixedNumber xx, yy;
  yy.CopyFrom(y);
  yy.Multiply(yy);
  xx.CopyFrom(x);
  xx.Multiply(xx);
  Word scratch[FixedNumber::kMaxWords];
  result.count = x.count;
  FixedAdd3(xx.Value(), AlignedOperand(yy, x.count, scratch), result.Value(), x.count);
}

FixedNumber FixedPair::SumOfSquares() const {
  FixedNumber result;
  SumOfSquares(result);
  return result;
}

}  // namespace engine
