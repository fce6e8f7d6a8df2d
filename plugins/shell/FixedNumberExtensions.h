// The formula plug-ins' arithmetic beyond FixedNumber's own: the engine's
// value-returning operations (engine/FixedArithmetic.h, with their rules of
// count, wrapping and saturation), the same on FixedPair, and the store of
// five constants held to the full 120 words.
//
// Pair operations work at the count of x; Plus wraps, Times and
// TimesComplex saturate as Times and TimesDouble do. Nothing here allocates
// or keeps state, apart from the constant store, which is filled once before
// its first reader sees it and never changes afterwards.
#pragma once

#include "engine/FixedArithmetic.h"
#include "engine/FixedNumber.h"

namespace pluginshell {

using engine::FixedNumber;
using engine::FixedPair;

using engine::fixedarithmetic::Times;
using engine::fixedarithmetic::TimesDouble;
using engine::fixedarithmetic::WrappingMinusOne;
using engine::fixedarithmetic::WrappingOneMinus;
using engine::fixedarithmetic::WrappingPlusOne;
using engine::fixedarithmetic::WrappingTimesInt;
using engine::fixedarithmetic::WrappingTwice;

// self = other, both parts (count and used words).
void Assign(FixedPair& self, const FixedPair& other);
// self.y = v (count and used words).
void SetY(FixedPair& self, const FixedNumber& v);
FixedPair MakeFixedPair(const FixedNumber& x, const FixedNumber& y);
// a + b, part by part.
FixedPair Plus(const FixedPair& a, const FixedPair& b);
// The complex product; (x^2 - y^2, 2xy) by squarings when b is the very
// object a.
FixedPair Times(const FixedPair& a, const FixedPair& b);
// a * (re + i im), each factor through FixedNumber::ScaleBy.
FixedPair TimesComplex(const FixedPair& a, double re, double im);

// The constants with 7581 fraction bits, the lowest 32 bits of the 120 words
// zero. A constant "at n words" is its top n words: FixedNumber's operations
// align an operand of a larger count at its top word, so a constant serves as
// an operand at any count as it stands; ConstantAt makes the truncated copy.
const FixedNumber& FixedConstantPi();
const FixedNumber& FixedConstantE();
const FixedNumber& FixedConstantInvE();
const FixedNumber& FixedConstantESquared();
const FixedNumber& FixedConstantInvESquared();
// out = the constant's top n words, count n.
void ConstantAt(FixedNumber& out, const FixedNumber& constant, int n);

}  // namespace pluginshell
