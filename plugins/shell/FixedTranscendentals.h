// Exponential, logarithm, sine and cosine, arctangent and real power of a
// FixedNumber, worked at the count n of the argument with truncating
// arithmetic. Each series stops at its first term that is zero in all n
// words, so the number of terms grows with n; each result is fixed to the
// last bit by the order of its steps, which must not change.
//
// Some functions use an argument as working storage, as said at each; callers
// that still need the value pass a copy. Every function is a pure function of
// caller-owned values (the constant store aside, which is read-only once
// filled), safe on any number of threads at once, and allocates nothing.
#pragma once

#include "engine/FixedNumber.h"

namespace pluginshell {

using engine::FixedNumber;
using engine::FixedPair;

// out = e^x. x is overwritten: it ends holding the reduced argument r in
// [-2, 3), or -r when r < 0. Beyond 2^66 the result wraps, it does not
// saturate; an x whose integer part lies outside the 32-bit range gives 0
// below it and +100,000,000 above it, x unchanged.
void FixedExp(FixedNumber& out, FixedNumber& x);

// out = ln x for x > 0; +100000 for x <= 0. x is overwritten (scaled by powers
// of e, then less one). Ends for every positive x, the smallest included.
void FixedLog(FixedNumber& out, FixedNumber& x);

// cosOut = cos x, sinOut = sin x, both with x's count; x is only read.
void FixedSinCos(const FixedNumber& x, FixedNumber& cosOut, FixedNumber& sinOut);

// out = atan x in (-pi/2, pi/2), by Newton steps from the double arctangent,
// the working count doubling from 5 words; x is only read.
void FixedArcTan(FixedNumber& out, const FixedNumber& x);
// FixedArcTan, answering how many Newton passes it ran (at most
// floor(log2 n) + 2).
int FixedArcTanPasses(FixedNumber& out, const FixedNumber& x);

// out = the angle of the point (x, y) in (-pi, pi], with x's count; 0 for
// (0, 0). When both are non-zero, each negative one is replaced by its
// magnitude.
void FixedArcTan2(FixedNumber& out, FixedNumber& y, FixedNumber& x);

// out = x^d = e^(d ln x) for x > 0, d through FixedNumber::ScaleBy; 0 for x = 0
// whatever d is; e^(100000 d) for x < 0. x is only read.
void FixedPower(FixedNumber& out, const FixedNumber& x, double d);

// out = sin x by its Taylor series without reduction of the argument (longer
// the larger x is); x is only read.
void FixedSine(FixedNumber& out, const FixedNumber& x);

}  // namespace pluginshell
