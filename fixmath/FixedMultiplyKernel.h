// High-half multiply kernels, one per word count from 2 to 120.
//
// FixedMultiplyKernel<n>(a, b) replaces the n words of a with the high half of
// the unsigned product a*b, truncated by the column rule shared by every kernel:
//
//   T = sum over i+j = n-1 of hi(a_i*b_j) + sum over i+j >= n of a_i*b_j*2^(64(i+j-n))
//
// Column n-1 gives only the high half of each of its products and nothing below
// it is formed, so F-(2n-2) <= T <= F with F = floor(a*b / 2^(64n)), and T < 2^(64n).
//
// Only a[0..n-1] and b[0..n-1] are read and only a[0..n-1] is written, each word
// once and never before the operand words it depends on have been read (the
// split kernels of the larger counts write every word at the end). So b may be
// a itself, or begin anywhere above a, or exactly one word below a, and the
// result is the rule on the values at entry; b beginning two or more words
// below a and reaching into it is outside the contract. Neither pointer need be
// 8-byte aligned. The kernels keep no state, allocate nothing (their scratch is
// a few kilobytes of stack) and check nothing.
#pragma once

#include "fixmath/KernelWordCounts.h"
#include "fixmath/WordArray.h"

namespace fixmath {

template <int N>
void FixedMultiplyKernel(Word* a, const Word* b);

// The definitions are compiled once, in the instantiation units; a word count
// outside 2..120 is a link error, never a silent instantiation elsewhere.
#define FIXMATH_DECLARE_MULTIPLY_KERNEL(n) \
  extern template void FixedMultiplyKernel<n>(Word*, const Word*);
FIXMATH_WORD_COUNTS(FIXMATH_DECLARE_MULTIPLY_KERNEL)
#undef FIXMATH_DECLARE_MULTIPLY_KERNEL

}  // namespace fixmath
