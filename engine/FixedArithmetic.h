// Value-returning arithmetic on FixedNumbers, for code where formulas read
// better than chains of in-place operations: the location's frame changes,
// the overlays' grid lines and the formula plug-ins' iterations. Operands are
// left unchanged; each result takes its first operand's count, and only the
// words that count covers are written (a whole FixedNumber is nearly a
// kilobyte, more than a short multiply costs), the words below staying
// undefined. Nothing here allocates or keeps state.
//
// Sums and differences wrap modulo 2^(64*count), as FixedNumber's Add and
// Subtract do. Of the products, Times and TimesDouble go through
// FixedNumber::Multiply and FixedNumber::ScaleBy and saturate as those do;
// the Wrapping ones wrap modulo 2^(64*count). Halving is DivideInt by 2,
// toward zero, as everywhere in the engine.
#pragma once

#include "engine/FixedNumber.h"

namespace engine {

namespace fixedarithmetic {

inline FixedNumber Copy(const FixedNumber& a) {
  FixedNumber result;
  result.CopyFrom(a);
  return result;
}

// The number with another word count: shortening drops the low words,
// lengthening brings in zero words below the value.
FixedNumber WithCount(const FixedNumber& a, int count);

inline FixedNumber Sum(const FixedNumber& a, const FixedNumber& b) {
  FixedNumber result = Copy(a);
  result.Add(b);
  return result;
}

inline FixedNumber Difference(const FixedNumber& a, const FixedNumber& b) {
  FixedNumber result = Copy(a);
  result.Subtract(b);
  return result;
}

inline FixedNumber Negative(const FixedNumber& a) {
  FixedNumber result = Copy(a);
  result.Negate();
  return result;
}

inline FixedNumber Magnitude(const FixedNumber& a) {
  return a.Sign() < 0 ? Negative(a) : Copy(a);
}

inline FixedNumber Half(const FixedNumber& a) {
  FixedNumber result = Copy(a);
  result.DivideInt(2);
  return result;
}

// a * b, truncated toward zero; a * a (the squaring path) when b is the very
// object a. An operand equal in value but stored apart takes the general path.
FixedNumber Times(const FixedNumber& a, const FixedNumber& b);
// a * d, d taking effect rounded to a multiple of 2^-24.
FixedNumber TimesDouble(const FixedNumber& a, double d);

// a * k: the magnitude of k as an unsigned factor, then the sign.
FixedNumber WrappingTimesInt(const FixedNumber& a, int k);
// a * factor, the words read as an unsigned number.
FixedNumber WrappingTimesWord(const FixedNumber& a, FixedNumber::Word factor);
FixedNumber WrappingTwice(const FixedNumber& a);
FixedNumber WrappingPlusOne(const FixedNumber& a);
FixedNumber WrappingMinusOne(const FixedNumber& a);
// 1 - a.
FixedNumber WrappingOneMinus(const FixedNumber& a);

}  // namespace fixedarithmetic

}  // namespace engine
