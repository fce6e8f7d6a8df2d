// Definition of FixedMultiplyKernel<n>, included only by its instantiation units.
//
// Below kSplitMultiplyWords words the kernels sum every product of their
// columns (the schoolbook form): columns from n-1 up to 2n-2, each column's
// products in ascending index of a. Up to kStraightMultiplyWords words every
// product sits at its own place in straight-line code, and a column of four or
// more products runs on two sums (StraightColumns.h). Above, the columns of
// seven or more products take their first product alone, then passes of
// three, then the one or two left; the last six columns stay straight-line
// (that form now serves only as the schoolbook reference of the larger
// counts). From kSplitMultiplyWords on the kernels split (HighHalfSplit.h).
// Every sum is exact, so these forms decide speed and code size only, never a
// bit of the result.
#pragma once

#include "fixmath/FixedMultiplyKernel.h"
#include "fixmath/HighHalfSplit.h"
#include "fixmath/KernelThresholds.h"
#include "fixmath/StraightColumns.h"
#include "fixmath/WordPasses.h"

namespace fixmath {
namespace detail {

template <int N>
[[gnu::always_inline]] inline Sum2 MultiplyHighColumnLooped(const Word* a, const Word* b) {
  Sum2 sum;
  AddHighHalf(sum, LoadWord(a, 0), LoadWord(b, N - 1));
  long i = 1, j = N - 2;
  for (int pass = (N - 1) / 3; pass > 0; --pass, i += 3, j -= 3) {
    AddHighHalf(sum, LoadWord(a, i), LoadWord(b, j));
    AddHighHalf(sum, LoadWord(a, i + 1), LoadWord(b, j - 1));
    AddHighHalf(sum, LoadWord(a, i + 2), LoadWord(b, j - 2));
  }
  if constexpr ((N - 1) % 3 >= 1) AddHighHalf(sum, LoadWord(a, i), LoadWord(b, j));
  if constexpr ((N - 1) % 3 == 2) AddHighHalf(sum, LoadWord(a, i + 1), LoadWord(b, j - 1));
  return sum;
}

template <int N>
[[gnu::always_inline]] inline void MultiplyHighLooped(Word* d, const Word* a, const Word* b) {
  Sum3 sum = Widen(MultiplyHighColumnLooped<N>(a, b));
  for (long k = N; k <= 2 * N - 8; ++k) {
    const long first = k - N + 1;
    const long count = 2 * N - 1 - k;
    // The middle product of each pass goes to a second sum: two carry chains.
    Sum3 middles;
    AddProduct(sum, LoadWord(a, first), LoadWord(b, N - 1));
    long i = first + 1, j = N - 2;
    for (long pass = (count - 1) / 3; pass > 0; --pass, i += 3, j -= 3) {
      AddProduct(sum, LoadWord(a, i), LoadWord(b, j));
      AddProduct(middles, LoadWord(a, i + 1), LoadWord(b, j - 1));
      AddProduct(sum, LoadWord(a, i + 2), LoadWord(b, j - 2));
    }
    const long rest = (count - 1) % 3;
    if (rest >= 1) AddProduct(sum, LoadWord(a, i), LoadWord(b, j));
    if (rest == 2) AddProduct(middles, LoadWord(a, i + 1), LoadWord(b, j - 1));
    AddSum(sum, middles);
    StoreWord(d, k - N, sum.w0);
    ShiftDown(sum);
  }
  MultiplyHighColumns<N, 2 * N - 7>(d, a, b, sum, Indices<6>{});
  StoreWord(d, N - 1, sum.w0);
}

// d = T_N(a, b) by summing every product of its columns; d may be a.
template <int N>
[[gnu::always_inline]] inline void SchoolbookMultiplyHigh(Word* d, const Word* a, const Word* b) {
  static_assert(N >= kMinKernelWords && N <= kMaxKernelWords);
  if constexpr (N <= kStraightMultiplyWords) {
    MultiplyHighStraight<N>(d, a, b);
  } else {
    MultiplyHighLooped<N>(d, a, b);
  }
}

}  // namespace detail

template <int N>
void FixedMultiplyKernel(Word* a, const Word* b) {
  static_assert(N >= kMinKernelWords && N <= kMaxKernelWords);
  if constexpr (N >= detail::kSplitMultiplyWords) {
    detail::Limb r[N];
    detail::SplitMultiplyHigh<N>(r, a, b);
    detail::CopyWords<N>(a, r);
  } else {
    detail::SchoolbookMultiplyHigh<N>(a, a, b);
  }
}

}  // namespace fixmath
