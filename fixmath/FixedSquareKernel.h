// High-half square kernels, one per word count from 2 to 120.
//
// FixedSquareKernel<n>(destination, source) writes into the n destination words
// the high half of source^2 under the column rule of FixedMultiplyKernel<n>: bit
// for bit what the multiply kernel gives for two arrays holding the source's
// value. Each off-diagonal product is formed once and counted twice, so the
// column sums form floor((n+1)^2/4) word products instead of n(n+1)/2; the
// split form of the larger counts forms fewer still.
//
// Only the n source words are read, and the destination is never read: its words
// are written once each, and never before the source words they depend on have
// been read (the split kernels of the larger counts write every word at the
// end). So the destination may be the source itself, or lie apart from it; a
// destination beginning below the source, or exactly one word above it, also
// receives the square of the source's values at entry. Neither pointer need be
// 8-byte aligned. The kernels keep no state, allocate nothing (their scratch is
// a few kilobytes of stack) and check nothing.
#pragma once

#include "fixmath/KernelWordCounts.h"
#include "fixmath/WordArray.h"

namespace fixmath {

template <int N>
void FixedSquareKernel(Word* destination, const Word* source);

#define FIXMATH_DECLARE_SQUARE_KERNEL(n) \
  extern template void FixedSquareKernel<n>(Word*, const Word*);
FIXMATH_WORD_COUNTS(FIXMATH_DECLARE_SQUARE_KERNEL)
#undef FIXMATH_DECLARE_SQUARE_KERNEL

}  // namespace fixmath
