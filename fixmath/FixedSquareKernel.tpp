// Definition of FixedSquareKernel<n>, included only by its instantiation units.
//
// Columns are summed from n-1 up to 2n-2 into one three-word sum. Column n-1
// sums the high halves of its off-diagonal products, doubles them and adds the
// diagonal's high half once (odd n). Every later column collects its
// off-diagonal products in a separate three-word sum, adds that sum twice, then
// the diagonal product once (even columns); a column with a single off-diagonal
// product adds it twice directly. Up to 32 words everything is straight-line.
// From 33 words the columns of four or more off-diagonal products take their
// first product alone, then passes of three, then the one or two left; the top
// seven columns stay straight-line. Every sum is exact, so these shapes decide
// speed and code size only, never a bit of the result.
#pragma once

#include <utility>

#include "fixmath/ColumnSum.h"
#include "fixmath/FixedSquareKernel.h"

namespace fixmath {
namespace detail {

[[gnu::always_inline]] inline DoubleWord PairProduct(const Word* s, long i, long j) {
  return MultiplyWords(LoadWord(s, i), LoadWord(s, j));
}

[[gnu::always_inline]] inline DoubleWord DiagonalProduct(const Word* s, long i) {
  const Word x = LoadWord(s, i);
  return MultiplyWords(x, x);
}

// Column n-1: twice the high halves of its pairs, then the diagonal's high half
// once. The doubled sum stays below 2^71, so two words hold it.
template <int N>
[[gnu::always_inline]] inline DoubleWord FinishHighColumn(const Word* s, DoubleWord pairSum) {
  pairSum += pairSum;
  if constexpr (N % 2 == 1) pairSum += HighWord(DiagonalProduct(s, (N - 1) / 2));
  return pairSum;
}

template <int N, int... I>
[[gnu::always_inline]] inline DoubleWord SquareHighColumnStraight(
    const Word* s, std::integer_sequence<int, I...>) {
  DoubleWord low = 0;
  ((low += HighWord(PairProduct(s, I, N - 1 - I))), ...);
  return FinishHighColumn<N>(s, low);
}

template <int N, int K, int... I>
[[gnu::always_inline]] inline void SquareColumnStraight(Word* d, const Word* s, DoubleWord& low,
                                                        std::integer_sequence<int, I...>) {
  constexpr int first = K - N + 1;
  constexpr int pairs = sizeof...(I) + 1;
  Word top = 0;
  if constexpr (pairs >= 2) {
    DoubleWord sum = PairProduct(s, first, N - 1);
    Word sumTop = 0;
    (AddProduct(sum, sumTop, PairProduct(s, first + 1 + I, N - 2 - I)), ...);
    AddSum(low, top, sum, sumTop);
    AddSum(low, top, sum, sumTop);
  } else {
    const DoubleWord product = PairProduct(s, first, N - 1);
    AddProduct(low, top, product);
    AddProduct(low, top, product);
  }
  if constexpr (K % 2 == 0) AddProduct(low, top, DiagonalProduct(s, K / 2));
  StoreWord(d, K - N, Word(low));
  low = ShiftDown(low, top);
}

// Columns FirstColumn + M; column K has n-1-floor(K/2) pairs, the first of them
// taken apart from the index sequence.
template <int N, int FirstColumn, int... M>
[[gnu::always_inline]] inline void SquareColumnsStraight([[maybe_unused]] Word* d,
                                                         [[maybe_unused]] const Word* s,
                                                         DoubleWord& low,
                                                         std::integer_sequence<int, M...>) {
  (SquareColumnStraight<N, FirstColumn + M>(d, s, low, Indices<N - 2 - (FirstColumn + M) / 2>{}),
   ...);
}

// Column 2n-2 holds a_(n-1)^2 alone; nothing carries out of the two words.
template <int N>
[[gnu::always_inline]] inline void SquareLastColumn(Word* d, const Word* s, DoubleWord low) {
  low += DiagonalProduct(s, N - 1);
  StoreWord(d, N - 2, Word(low));
  StoreWord(d, N - 1, HighWord(low));
}

template <int N>
[[gnu::always_inline]] inline DoubleWord SquareHighColumnLooped(const Word* s) {
  constexpr int pairs = N / 2;
  DoubleWord low = HighWord(PairProduct(s, 0, N - 1));
  long i = 1, j = N - 2;
  for (int pass = (pairs - 1) / 3; pass > 0; --pass, i += 3, j -= 3) {
    low += HighWord(PairProduct(s, i, j));
    low += HighWord(PairProduct(s, i + 1, j - 1));
    low += HighWord(PairProduct(s, i + 2, j - 2));
  }
  if constexpr ((pairs - 1) % 3 >= 1) low += HighWord(PairProduct(s, i, j));
  if constexpr ((pairs - 1) % 3 == 2) low += HighWord(PairProduct(s, i + 1, j - 1));
  return FinishHighColumn<N>(s, low);
}

template <int N>
[[gnu::always_inline]] inline void SquareStraight(Word* d, const Word* s) {
  DoubleWord low = SquareHighColumnStraight<N>(s, Indices<N / 2>{});
  SquareColumnsStraight<N, N>(d, s, low, Indices<N - 2>{});
  SquareLastColumn<N>(d, s, low);
}

// A looped column k: its first pair starts the off-diagonal sum, then come
// `passes` passes of three pairs and the Rest pairs left over; the sum goes in
// twice, the diagonal (even k) once.
template <int N, int Rest, bool Even>
[[gnu::always_inline]] inline void SquareColumnLooped(Word* d, const Word* s, long k, long passes,
                                                      DoubleWord& low) {
  const long first = k - N + 1;
  DoubleWord sum = PairProduct(s, first, N - 1);
  Word sumTop = 0;
  long i = first + 1, j = N - 2;
  for (long pass = passes; pass > 0; --pass, i += 3, j -= 3) {
    AddProduct(sum, sumTop, PairProduct(s, i, j));
    AddProduct(sum, sumTop, PairProduct(s, i + 1, j - 1));
    AddProduct(sum, sumTop, PairProduct(s, i + 2, j - 2));
  }
  if constexpr (Rest >= 1) AddProduct(sum, sumTop, PairProduct(s, i, j));
  if constexpr (Rest == 2) AddProduct(sum, sumTop, PairProduct(s, i + 1, j - 1));
  Word top = 0;
  AddSum(low, top, sum, sumTop);
  AddSum(low, top, sum, sumTop);
  if constexpr (Even) AddProduct(low, top, DiagonalProduct(s, k / 2));
  StoreWord(d, k - N, Word(low));
  low = ShiftDown(low, top);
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
                                                       DoubleWord& low) {
  if (k >= N) SquareColumnLooped<N, Rest, Even>(d, s, k, passes, low);
}

template <int N>
[[gnu::always_inline]] inline void SquareLooped(Word* d, const Word* s) {
  DoubleWord low = SquareHighColumnLooped<N>(s);
  constexpr int groups = FirstSixColumnGroup<N>();
  long k = groups;
  // The last group ends with column 2n-9, the last one with four pairs.
  for (long passes = (N - 2 - groups / 2) / 3; passes >= 1; --passes, k += 6) {
    SquareColumnInGroup<N, 2, true>(d, s, k, passes, low);
    SquareColumnInGroup<N, 2, false>(d, s, k + 1, passes, low);
    SquareColumnInGroup<N, 1, true>(d, s, k + 2, passes, low);
    SquareColumnInGroup<N, 1, false>(d, s, k + 3, passes, low);
    SquareColumnInGroup<N, 0, true>(d, s, k + 4, passes, low);
    SquareColumnInGroup<N, 0, false>(d, s, k + 5, passes, low);
  }
  SquareColumnsStraight<N, 2 * N - 8>(d, s, low, Indices<6>{});
  SquareLastColumn<N>(d, s, low);
}

}  // namespace detail

template <int N>
void FixedSquareKernel(Word* destination, const Word* source) {
  static_assert(N >= kMinKernelWords && N <= kMaxKernelWords);
  if constexpr (N <= 32) {
    detail::SquareStraight<N>(destination, source);
  } else {
    detail::SquareLooped<N>(destination, source);
  }
}

}  // namespace fixmath
