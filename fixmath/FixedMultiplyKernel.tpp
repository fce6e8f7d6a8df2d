// Definition of FixedMultiplyKernel<n>, included only by its instantiation units.
//
// Columns are summed from n-1 up to 2n-2 into one three-word sum, each column's
// products in ascending index of a. Up to 32 words every product sits at its own
// place in straight-line code. From 33 words the columns of seven or more products
// take their first product alone, then passes of three, then the one or two left;
// the last six columns stay straight-line. Every sum is exact, so these shapes
// decide speed and code size only, never a bit of the result.
#pragma once

#include <utility>

#include "fixmath/ColumnSum.h"
#include "fixmath/FixedMultiplyKernel.h"

namespace fixmath {
namespace detail {

[[gnu::always_inline]] inline DoubleWord Product(const Word* a, long i, const Word* b, long j) {
  return MultiplyWords(LoadWord(a, i), LoadWord(b, j));
}

template <int N, int... I>
[[gnu::always_inline]] inline DoubleWord MultiplyHighColumnStraight(
    const Word* a, const Word* b, std::integer_sequence<int, I...>) {
  DoubleWord low = 0;
  ((low += HighWord(Product(a, I, b, N - 1 - I))), ...);
  return low;
}

template <int N, int K, int... I>
[[gnu::always_inline]] inline void MultiplyColumnStraight(Word* a, const Word* b, DoubleWord& low,
                                                          std::integer_sequence<int, I...>) {
  constexpr int first = K - N + 1;
  Word top = 0;
  (AddProduct(low, top, Product(a, first + I, b, N - 1 - I)), ...);
  StoreWord(a, K - N, Word(low));
  low = ShiftDown(low, top);
}

template <int N, int FirstColumn, int... M>
[[gnu::always_inline]] inline void MultiplyColumnsStraight([[maybe_unused]] Word* a,
                                                           [[maybe_unused]] const Word* b,
                                                           DoubleWord& low,
                                                           std::integer_sequence<int, M...>) {
  (MultiplyColumnStraight<N, FirstColumn + M>(a, b, low, Indices<2 * N - 1 - FirstColumn - M>{}),
   ...);
}

// Column 2n-2 holds a_(n-1)*b_(n-1) alone; by the rule nothing carries out of
// the two words, which become the top two result words.
template <int N>
[[gnu::always_inline]] inline void MultiplyLastColumn(Word* a, const Word* b, DoubleWord low) {
  low += Product(a, N - 1, b, N - 1);
  StoreWord(a, N - 2, Word(low));
  StoreWord(a, N - 1, HighWord(low));
}

template <int N>
[[gnu::always_inline]] inline DoubleWord MultiplyHighColumnLooped(const Word* a, const Word* b) {
  DoubleWord low = HighWord(Product(a, 0, b, N - 1));
  long i = 1, j = N - 2;
  for (int pass = (N - 1) / 3; pass > 0; --pass, i += 3, j -= 3) {
    low += HighWord(Product(a, i, b, j));
    low += HighWord(Product(a, i + 1, b, j - 1));
    low += HighWord(Product(a, i + 2, b, j - 2));
  }
  if constexpr ((N - 1) % 3 >= 1) low += HighWord(Product(a, i, b, j));
  if constexpr ((N - 1) % 3 == 2) low += HighWord(Product(a, i + 1, b, j - 1));
  return low;
}

template <int N>
[[gnu::always_inline]] inline void MultiplyStraight(Word* a, const Word* b) {
  DoubleWord low = MultiplyHighColumnStraight<N>(a, b, Indices<N>{});
  MultiplyColumnsStraight<N, N>(a, b, low, Indices<N - 2>{});
  MultiplyLastColumn<N>(a, b, low);
}

template <int N>
[[gnu::always_inline]] inline void MultiplyLooped(Word* a, const Word* b) {
  DoubleWord low = MultiplyHighColumnLooped<N>(a, b);
  for (long k = N; k <= 2 * N - 8; ++k) {
    const long first = k - N + 1;
    const long count = 2 * N - 1 - k;
    Word top = 0;
    AddProduct(low, top, Product(a, first, b, N - 1));
    long i = first + 1, j = N - 2;
    for (long pass = (count - 1) / 3; pass > 0; --pass, i += 3, j -= 3) {
      AddProduct(low, top, Product(a, i, b, j));
      AddProduct(low, top, Product(a, i + 1, b, j - 1));
      AddProduct(low, top, Product(a, i + 2, b, j - 2));
    }
    const long rest = (count - 1) % 3;
    if (rest >= 1) AddProduct(low, top, Product(a, i, b, j));
    if (rest == 2) AddProduct(low, top, Product(a, i + 1, b, j - 1));
    StoreWord(a, k - N, Word(low));
    low = ShiftDown(low, top);
  }
  MultiplyColumnsStraight<N, 2 * N - 7>(a, b, low, Indices<5>{});
  MultiplyLastColumn<N>(a, b, low);
}

}  // namespace detail

template <int N>
void FixedMultiplyKernel(Word* a, const Word* b) {
  static_assert(N >= kMinKernelWords && N <= kMaxKernelWords);
  if constexpr (N <= 32) {
    detail::MultiplyStraight<N>(a, b);
  } else {
    detail::MultiplyLooped<N>(a, b);
  }
}

}  // namespace fixmath
