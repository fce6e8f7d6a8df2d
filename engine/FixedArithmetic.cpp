/*
 * Builds each result in a fresh number, either by copying the first operand and changing the copy
 * in place or by letting a word kernel write into it. Values are two's complement with the most
 * significant word at the fixed top of the array. A change of count therefore moves only the low
 * end.
 */
#include "engine/FixedArithmetic.h"

#include <algorithm>
#include <cstdint>

#include "fixmath/WordArrayPrimitives.h"

namespace engine {

namespace fixedarithmetic {

namespace {

using Word = FixedNumber::Word;
constexpr int kTop = FixedNumber::kMaxWords - 1;
constexpr Word kOne = Word(1) << 61;  // 1.0 in the word below the top

// The integer part and the top fraction bits lie in the top two words at
// every count, so adding or taking one touches nothing else.
void AddOneToTop(FixedNumber& a) {
  // A sum below the addend means the word wrapped: 7.0 plus 1.0 leaves 0 here and carries 1 into
  // the top word, which counts in eights.
  const Word low = a.words[kTop - 1] + kOne;
  a.words[kTop] += low < kOne;
  a.words[kTop - 1] = low;
}

void SubtractOneFromTop(FixedNumber& a) {
  const Word old = a.words[kTop - 1];
  a.words[kTop - 1] = old - kOne;
  a.words[kTop] -= old < kOne;
}

}  // namespace

FixedNumber WithCount(const FixedNumber& a, int count) {
  FixedNumber result;
  result.SetZero();
  result.count = count;
  if (count <= a.count) {
    // Dropping low words rounds toward minus infinity: a tiny negative number becomes minus one
    // unit of the lowest kept word, not zero.
    std::copy(a.Value() + a.count - count, a.Value() + a.count, result.Value());
  } else {
    std::fill(result.Value(), result.Value() + count - a.count, 0);
    std::copy(a.Value(), a.Value() + a.count, result.Value() + count - a.count);
  }
  return result;
}

FixedNumber Times(const FixedNumber& a, const FixedNumber& b) {
  FixedNumber result = Copy(a);
  // Multiply squares only when handed its own object, so the copy is passed to itself; passing b
  // would miss that path.
  if (&b == &a) {
    result.Multiply(result);
  } else {
    result.Multiply(b);
  }
  return result;
}

FixedNumber TimesDouble(const FixedNumber& a, double d) {
  FixedNumber result = Copy(a);
  result.ScaleBy(d);
  return result;
}

FixedNumber WrappingTimesInt(const FixedNumber& a, int k) {
  FixedNumber result = Copy(a);
  result.MultiplyInt(k);
  return result;
}

FixedNumber WrappingTimesWord(const FixedNumber& a, Word factor) {
  FixedNumber result;
  result.count = a.count;
  fixmath::FixedMultiplyByWord(a.Value(), result.Value(), factor, a.count);
  return result;
}

FixedNumber WrappingTwice(const FixedNumber& a) {
  return WrappingTimesWord(a, 2);
}

FixedNumber WrappingPlusOne(const FixedNumber& a) {
  FixedNumber result = Copy(a);
  AddOneToTop(result);
  return result;
}

FixedNumber WrappingMinusOne(const FixedNumber& a) {
  FixedNumber result = Copy(a);
  SubtractOneFromTop(result);
  return result;
}

FixedNumber WrappingOneMinus(const FixedNumber& a) {
  // Formed as -(a - 1), which needs no separate number holding 1.
  FixedNumber result = WrappingMinusOne(a);
  result.Negate();
  return result;
}

}  // namespace fixedarithmetic

}  // namespace engine
