// The split form of the high-half kernels, for the larger word counts: the
// same bits as the column sums, from a full product of the operands' top
// halves and two high-half kernels of half the size. Only the kernel
// definitions include this.
//
// Why the split is exact. With B = 2^64 the column rule of n words is
//
//   T_n(a, b) = sum over i+j = n-1 of hi(a_i*b_j) + sum over i+j >= n of a_i*b_j*B^(i+j-n),
//
// a sum over the pairs (i, j) of word positions. Let h = floor(n/2) and
// l = n - h, and sort the pairs by where i and j lie (a1, b1: the top h words
// of a and b):
//
//   i >= l, j >= l:  i+j >= 2l >= n, every product in full: the full product
//                    a1*b1 at B^(2l-n);
//   i <  l, j <  h:  i+j <= n-2: nothing;
//   i <  l, j >= h:  with j = h + j', i+j >= n becomes i+j' >= l: the column
//                    rule of l words on a_0..a_(l-1) and b_h..b_(n-1);
//   i >= l, j <  l:  with i = l + i', i+j >= n becomes i'+j >= h: for even n
//                    (l = h) the column rule of h words on a1 and b0. For odd
//                    n (l = h+1) j also takes h, always in full: the same rule
//                    of l words on a1 below one zero word and b_0..b_h, which
//                    pairs those words in those columns and adds nothing else.
//
// So, exactly,
//
//   T_2h(a, b)   = a1*b1 + T_h(a0, b1) + T_h(a1, b0),
//   T_2h+1(a, b) = a1*b1*B + T_h+1(a_0..a_h, b_h..b_2h) + T_h+1((0, a1), b_0..b_h).
//
// Column n-1 is still taken product by product, inside the T parts, and every
// other product in full: the split changes the order of exact sums, not their
// value, and each T part is the kernel of its size itself. For a square the
// two cross parts are one: T_h(s0, s1) doubled for even n; for odd n
// T_h+1(s_0..s_h, s_h..s_2h), which is T_h(s0, s1) + s_h*s1 + hi(s_h^2), doubled
// less the one hi(s_h^2) it holds too many.
//
// Mulders' short product would take a full product of more than the top half
// and discard what it forms below the wanted columns. That works for the low
// half of a product, where what lies above is simply dropped; here the
// columns below n-1 carry into the result, so the part formed below column n
// would have to be recovered exactly, at the cost of a short product of its
// own. This split needs no such repair.
//
// The kernels read every operand word before they write the first result
// word, so any overlap of result and operands gives the rule on the values at
// entry. Their scratch is on the stack, sized by the word count.
#pragma once

#include "fixmath/FullProduct.h"
#include "fixmath/KernelWordCounts.h"
#include "fixmath/WordArray.h"

namespace fixmath::detail {

// d = T_N(a, b) and d = T_N(s, s), into the caller's scratch d of N words,
// which overlaps no operand; the operands lie at any even byte address.
template <int N>
void SplitMultiplyHigh(Limb* d, const Word* a, const Word* b);

template <int N>
void SplitSquareHigh(Limb* d, const Word* s);

#define FIXMATH_DECLARE_SPLIT_MULTIPLY(n) \
  extern template void SplitMultiplyHigh<n>(Limb*, const Word*, const Word*);
FIXMATH_SPLIT_MULTIPLY_WORD_COUNTS(FIXMATH_DECLARE_SPLIT_MULTIPLY)
#undef FIXMATH_DECLARE_SPLIT_MULTIPLY

#define FIXMATH_DECLARE_SPLIT_SQUARE(n) extern template void SplitSquareHigh<n>(Limb*, const Word*);
FIXMATH_SPLIT_SQUARE_WORD_COUNTS(FIXMATH_DECLARE_SPLIT_SQUARE)
#undef FIXMATH_DECLARE_SPLIT_SQUARE

}  // namespace fixmath::detail
