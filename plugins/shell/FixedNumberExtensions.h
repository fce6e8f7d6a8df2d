// The formula plug-ins' arithmetic beyond FixedNumber's own: value-returning
// operations on FixedNumber and FixedPair, and the store of five constants
// held to the full 120 words.
//
// Every operation leaves its operands unchanged and returns a new value with
// the count of its first operand (for a pair, the counts of its two parts;
// pair operations work at the count of x). Only the words a result's count
// covers are written; the words below stay undefined. Nothing here allocates
// or keeps state, apart from the constant store, which is filled once before
// its first reader sees it and never changes afterwards.
//
// TimesInt, Twice, PlusOne, MinusOne, OneMinus and Plus wrap modulo
// 2^(64*count); Times, TimesDouble, and the pair's Times and TimesComplex go
// through FixedNumber::Multiply and FixedNumber::ScaleBy and saturate as
// those do.
#pragma once

#include "engine/FixedNumber.h"

namespace pluginshell {

using engine::FixedNumber;
using engine::FixedPair;

// a * k: the magnitude of k as an unsigned 32-bit factor, then the sign.
FixedNumber TimesInt(const FixedNumber& a, int k);
// a * b, truncated toward zero; a * a (the squaring path) when b is the very
// object a. An operand equal in value but stored apart takes the general path.
FixedNumber Times(const FixedNumber& a, const FixedNumber& b);
// a * d, d taking effect rounded to a multiple of 2^-24.
FixedNumber TimesDouble(const FixedNumber& a, double d);
FixedNumber PlusOne(const FixedNumber& a);
FixedNumber MinusOne(const FixedNumber& a);
FixedNumber Twice(const FixedNumber& a);
// 1 - a.
FixedNumber OneMinus(const FixedNumber& a);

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
