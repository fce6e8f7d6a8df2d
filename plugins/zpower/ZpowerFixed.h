// Zpower's fixed-point path: the formulas of the double path iterated in
// FixedNumber arithmetic at a word count that follows the requested bits,
// through the same choice of kernel. The host's arrays are only read and
// nothing is written back.
#pragma once

#include "engine/FixedNumber.h"
#include "engine/PluginInterface.h"

namespace zpower {

using engine::FixedNumber;
using engine::FixedPair;

// The word count for `bits`: 60 bits a word beyond 118 bits (105 for the
// exponent formulas), three words more, 4 to 120 words.
int FixedWordCountFor(int index, int bits);

// The point function of both modes.
int ZpowerCalcFixed(int index, const engine::CalcFixedRecord& request);

// Picks and runs the kernel as the double path does. finalZ, when not null,
// receives the last orbit point, and the loop then never stops early at a
// cycle. An index outside 0 to 9, or an exponent formula without its block,
// gives 0.
int ZpowerFixedDispatch(int index, int maxIterations, const FixedPair& z, const FixedPair& c,
                        const FixedNumber& bailout, const void* settings, FixedPair* finalZ);

// z^p for p = 2 to 10, from squares, cubes and fourth powers.
FixedPair PowerInt(const FixedPair& z, int p);
// z^N in polar form: |z|^N at the angle N arg z; 0 at z = 0 for N >= 0, a
// saturated modulus for N < 0.
FixedPair PowerReal(const FixedPair& z, double n);
// e^w.
FixedPair Exp(const FixedPair& w);
// log z; on the unit circle exactly (|z|^2 = 1 at the count) the angle is
// taken as 0 too, and the result is zero at 120 words.
FixedPair Log(const FixedPair& z);
// exp(N log z) + c; c when |z|^2 is zero at z's count.
FixedPair ComplexPowerStep(double re, double im, const FixedPair& z, const FixedPair& c);

}  // namespace zpower
