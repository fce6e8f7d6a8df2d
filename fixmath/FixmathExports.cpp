// The ten functions of the shared library, thin layers over the primitives and
// the kernel tables. Outside input reaches the word-array code here, so counts
// below 2 and a zero divisor are turned away before they reach a table slot, a
// top word or a division; the plain forwarders rely on the primitives doing
// nothing below their least count of 2.
#include <cstdint>
#include <cstring>

#include "fixmath/FixedKernelTables.h"
#include "fixmath/Fixmath.h"
#include "fixmath/WordArrayPrimitives.h"

using fixmath::Word;
static_assert(sizeof(Word) == sizeof(std::uint64_t));

namespace {

bool Serves(int count) {
  return count >= fixmath::kMinKernelWords;
}

bool IsNegative(const Word* p, int count) {
  return fixmath::LoadWord(p, count - 1) >> 63;
}

// |value| as an unsigned number, so that the most negative int gives 2^31.
Word Magnitude(int value) {
  return value < 0 ? Word(0u - std::uint32_t(value)) : Word(value);
}

// p = p / divisor, signed, truncated toward zero; the sign of p is read before
// anything changes. The most negative p negates to itself, which read unsigned
// is its true magnitude.
void DivideSigned(Word* p, Word divisorMagnitude, bool divisorNegative, int count) {
  const bool negative = IsNegative(p, count);
  if (negative) fixmath::FixedNegateInPlace(p, count);
  fixmath::FixedDivideByWord(p, p, divisorMagnitude, count);
  if (negative != divisorNegative) fixmath::FixedNegateInPlace(p, count);
}

// The three capped functions see only the top 120 words.
template <class Array>
void CapToKernelWords(Array*& p, const Word*& q, int& count) {
  if (count > fixmath::kMaxKernelWords) {
    p += count - fixmath::kMaxKernelWords;
    q += count - fixmath::kMaxKernelWords;
    count = fixmath::kMaxKernelWords;
  }
}

// The square kernels form each cross product once, so one array on both sides
// takes the square table.
void MultiplyHigh(Word* p, const Word* q, int count) {
  (p == q ? fixmath::FixedSquareKernelTable : fixmath::FixedMultiplyKernelTable)[count](p, q);
}

}  // namespace

void FixedAdd(std::uint64_t* p, const std::uint64_t* q, int count) {
  fixmath::FixedAddInPlace(q, p, count);
}

void FixedSubtract(std::uint64_t* p, const std::uint64_t* q, int count) {
  fixmath::FixedSubtractInPlace(q, p, count);
}

void FixedNegate(std::uint64_t* p, int count) {
  fixmath::FixedNegateInPlace(p, count);
}

void FixedShiftLeft(std::uint64_t* p, int bits, int count) {
  fixmath::FixedShiftLeftBits(p, unsigned(bits), count);
}

void FixedShiftRight(std::uint64_t* p, int bits, int count) {
  const unsigned shift = unsigned(bits) & 31;
  if (!Serves(count) || shift == 0) return;
  DivideSigned(p, Word(1) << shift, false, count);
}

void FixedMultiply(std::uint64_t* p, int factor, int count) {
  fixmath::FixedMultiplyByWord(p, p, Magnitude(factor), count);
  if (factor < 0) fixmath::FixedNegateInPlace(p, count);
}

void FixedDivide(std::uint64_t* p, int divisor, int count) {
  if (!Serves(count) || divisor == 0) return;
  DivideSigned(p, Magnitude(divisor), divisor < 0, count);
}

void FixedMultiplyU(std::uint64_t* p, const std::uint64_t* q, int count) {
  if (!Serves(count)) return;
  CapToKernelWords(p, q, count);
  MultiplyHigh(p, q, count);
}

void FixedMultiplyS(std::uint64_t* p, const std::uint64_t* q, int count) {
  if (!Serves(count)) return;
  CapToKernelWords(p, q, count);

  // Multiply the magnitudes; q is never written, a negative q is negated in a copy.
  bool negateResult = false;
  if (IsNegative(p, count)) {
    fixmath::FixedNegateInPlace(p, count);
    negateResult = q != p;
  }
  Word copy[fixmath::kMaxKernelWords];
  if (q != p && IsNegative(q, count)) {
    std::memcpy(copy, q, sizeof(Word) * count);
    fixmath::FixedNegateInPlace(copy, count);
    q = copy;
    negateResult = !negateResult;
  }
  MultiplyHigh(p, q, count);
  if (negateResult) fixmath::FixedNegateInPlace(p, count);
}

bool FixedLessThanSigned(const std::uint64_t* a, const std::uint64_t* b, int count) {
  if (!Serves(count)) return false;
  CapToKernelWords(a, b, count);
  const Word topA = fixmath::LoadWord(a, count - 1);
  const Word topB = fixmath::LoadWord(b, count - 1);
  if (topA != topB) return std::int64_t(topA) < std::int64_t(topB);
  // With equal top words a - b cannot overflow, so its sign answers.
  Word difference[fixmath::kMaxKernelWords];
  std::memcpy(difference, a, sizeof(Word) * count);
  fixmath::FixedSubtractInPlace(b, difference, count);
  return IsNegative(difference, count);
}
