// Value-returning arithmetic on FixedNumbers for code that runs once per user
// action (the location's frame changes), where formulas read better than
// chains of in-place operations. Each result takes its first operand's count.
// Halving is DivideInt by 2, toward zero, as everywhere in the engine.
#pragma once

#include "engine/FixedNumber.h"

namespace engine {

namespace fixedarithmetic {

inline FixedNumber Copy(const FixedNumber& a) {
  FixedNumber result;
  result.CopyFrom(a);
  return result;
}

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

inline FixedNumber Half(const FixedNumber& a) {
  FixedNumber result = Copy(a);
  result.DivideInt(2);
  return result;
}

inline FixedNumber Times(const FixedNumber& a, int factor) {
  FixedNumber result = Copy(a);
  result.MultiplyInt(factor);
  return result;
}

inline FixedNumber Scaled(const FixedNumber& a, double factor) {
  FixedNumber result = Copy(a);
  result.ScaleBy(factor);
  return result;
}

inline FixedNumber Magnitude(const FixedNumber& a) {
  return a.Sign() < 0 ? Negative(a) : Copy(a);
}

}  // namespace fixedarithmetic

}  // namespace engine
