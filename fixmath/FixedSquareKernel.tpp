// Definition of FixedSquareKernel<n>, included only by its instantiation units.
//
// Below kSplitSquareWords words the kernels sum every product of their
// columns (the schoolbook form), from n-1 up to 2n-2 into one three-word sum.
// Column n-1 sums the high halves of its off-diagonal products, doubles them
// and adds the diagonal's high half once (odd n). Every later column collects
// its off-diagonal products in a separate three-word sum, adds that sum twice,
// then the diagonal product once (even columns). Up to kStraightSquareWords
// words everything is straight-line, and an off-diagonal sum of four or more
// products runs on two sums (StraightColumns.h). Above, the columns of four or
// more off-diagonal products take their first product alone, then passes of
// three, then the one or two left; the top seven columns stay straight-line
// (that form now serves only as the schoolbook reference of the larger
// counts). From kSplitSquareWords on the kernels split (HighHalfSplit.h).
// Every sum is exact, so these forms decide speed and code size only, never a
// bit of the result.
#pragma once

#include "fixmath/FixedSquareKernel.h"
#include "fixmath/HighHalfSplit.h"
#include "fixmath/KernelThresholds.h"
#include "fixmath/StraightColumns.h"
#include "fixmath/WordPasses.h"

namespace fixmath {
namespace detail {

template <int N>
[[gnu::always_inline]] inline Sum2 SquareHighColumnLooped(const Word* s) {
  constexpr int pairs = N / 2;
  Sum2 sum;
  AddHighHalf(sum, LoadWord(s, 0), LoadWord(s, N - 1));
  long i = 1, j = N - 2;
  for (int pass = (pairs - 1) / 3; pass > 0; --pass, i += 3, j -= 3) {
    AddHighHalf(sum, LoadWord(s, i), LoadWord(s, j));
    AddHighHalf(sum, LoadWord(s, i + 1), LoadWord(s, j - 1));
    AddHighHalf(sum, LoadWord(s, i + 2), LoadWord(s, j - 2));
  }
  if constexpr ((pairs - 1) % 3 >= 1) AddHighHalf(sum, LoadWord(s, i), LoadWord(s, j));
  if constexpr ((pairs - 1) % 3 == 2) AddHighHalf(sum, LoadWord(s, i + 1), LoadWord(s, j - 1));
  AddSum(sum, sum);
  if constexpr (N % 2 == 1) AddHighHalf(sum, LoadWord(s, N / 2), LoadWord(s, N / 2));
  return sum;
}

// A looped column k: its first pair starts the off-diagonal sum, then come
// `passes` passes of three pairs and the Rest pairs left over, the middle one
// of each pass into a second sum (two carry chains, as in StraightColumns.h);
// the sum goes in twice, the diagonal (even k) once.
template <int N, int Rest, bool Even>
[[gnu::always_inline]] inline void SquareColumnLooped(Word* d, const Word* s, long k, long passes,
                                                      Sum3& sum) {
  const long first = k - N + 1;
  Sum3 pairs = Product3(LoadWord(s, first), LoadWord(s, N - 1)), middles;
  long i = first + 1, j = N - 2;
  for (long pass = passes; pass > 0; --pass, i += 3, j -= 3) {
    AddProduct(pairs, LoadWord(s, i), LoadWord(s, j));
    AddProduct(middles, LoadWord(s, i + 1), LoadWord(s, j - 1));
    AddProduct(pairs, LoadWord(s, i + 2), LoadWord(s, j - 2));
  }
  if constexpr (Rest >= 1) AddProduct(pairs, LoadWord(s, i), LoadWord(s, j));
  if constexpr (Rest == 2) AddProduct(middles, LoadWord(s, i + 1), LoadWord(s, j - 1));
  AddSum(pairs, middles);
  AddSum(sum, pairs);
  AddSum(sum, pairs);
  if constexpr (Even) AddProduct(sum, LoadWord(s, k / 2), LoadWord(s, k / 2));
  StoreWord(d, k - N, sum.w0);
  ShiftDown(sum);
}

// Pair counts fall by one every second column, so the six columns from an even
// one whose leftover is two pairs share one pass count, and each of them has a
// fixed leftover and parity. The groups start at the last such column at or
// below n; columns below n in the first group are skipped.
template <int N>
constexpr int FirstSixColumnGroup() {
  int k = N;
  while (k % 2 != 0 || (N - 2 - k / 2) % 3 != 2) --k;
  return k;
}

template <int N, int Rest, bool Even>
[[gnu::always_inline]] inline void SquareColumnInGroup(Word* d, const Word* s, long k, long passes,
                                                       Sum3& sum) {
  if (k >= N) SquareColumnLooped<N, Rest, Even>(d, s, k, passes, sum);
}

template <int N>
[[gnu::always_inline]] inline void SquareHighLooped(Word* d, const Word* s) {
  Sum3 sum = Widen(SquareHighColumnLooped<N>(s));
  constexpr int groups = FirstSixColumnGroup<N>();
  long k = groups;
  // The last group ends with column 2n-9, the last one with four pairs.
  for (long passes = (N - 2 - groups / 2) / 3; passes >= 1; --passes, k += 6) {
    SquareColumnInGroup<N, 2, true>(d, s, k, passes, sum);
    SquareColumnInGroup<N, 2, false>(d, s, k + 1, passes, sum);
    SquareColumnInGroup<N, 1, true>(d, s, k + 2, passes, sum);
    SquareColumnInGroup<N, 1, false>(d, s, k + 3, passes, sum);
    SquareColumnInGroup<N, 0, true>(d, s, k + 4, passes, sum);
    SquareColumnInGroup<N, 0, false>(d, s, k + 5, passes, sum);
  }
  SquareHighColumns<N, 2 * N - 8>(d, s, sum, Indices<7>{});
  StoreWord(d, N - 1, sum.w0);
}

// d = T_N(s, s) by summing every product of its columns; d may be s.
template <int N>
[[gnu::always_inline]] inline void SchoolbookSquareHigh(Word* d, const Word* s) {
  static_assert(N >= kMinKernelWords && N <= kMaxKernelWords);
  if constexpr (N <= kStraightSquareWords) {
    SquareHighStraight<N>(d, s);
  } else {
    SquareHighLooped<N>(d, s);
  }
}

}  // namespace detail

template <int N>
void FixedSquareKernel(Word* destination, const Word* source) {
  static_assert(N >= kMinKernelWords && N <= kMaxKernelWords);
  if constexpr (N >= detail::kSplitSquareWords) {
    detail::Limb r[N];
    detail::SplitSquareHigh<N>(r, source);
    detail::CopyWords<N>(destination, r);
  } else {
    detail::SchoolbookSquareHigh<N>(destination, source);
  }
}

}  // namespace fixmath
