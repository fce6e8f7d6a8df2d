// Straight-line product columns: every product at its own place in the code,
// with fixed positions in both operands. The smaller high-half kernels and the
// full products under the split kernels are built from these. Only the kernel
// definitions include this.
//
// A column of four or more products runs on two sums, the even-numbered
// products into one and the odd-numbered into the other, added together at the
// column's end (see ColumnSum.h). Every sum is exact, so this decides speed,
// never a bit of a result.
#pragma once

#include "fixmath/ColumnSum.h"

namespace fixmath::detail {

// Base pointers moved 16 words up, through a register g++ cannot see into, so
// that every operand word of up to 32 words lies within a signed byte of its
// base: each load or product then takes a short displacement, and the same
// column code is a third smaller, which keeps the larger kernels within the
// processor's decoded-instruction cache.
inline constexpr int kBaseOffset = 16;

template <class Pointer>
[[gnu::always_inline]] inline Pointer Biased(Pointer p) {
  p += kBaseOffset;
  asm("" : "+r"(p));
  return p - kBaseOffset;
}

// Product number I of a column, a[I0 + I] * b[J0 - I], into `even` or `odd`.
// Product 1 has started `odd`.
template <int I0, int J0, int I>
[[gnu::always_inline]] inline void AddColumnProduct(Sum3& even, Sum3& odd, const Word* a,
                                                    const Word* b) {
  if constexpr (I % 2 == 0) {
    AddProduct(even, LoadWord(a, I0 + I), LoadWord(b, J0 - I));
  } else if constexpr (I > 1) {
    AddProduct(odd, LoadWord(a, I0 + I), LoadWord(b, J0 - I));
  }
}

// sum += a[I0 + i] * b[J0 - i] for every i of the sequence, in full.
template <int I0, int J0, int... I>
[[gnu::always_inline]] inline void AddColumn(Sum3& sum, const Word* a, const Word* b,
                                             std::integer_sequence<int, I...>) {
  if constexpr (sizeof...(I) >= 4) {
    Sum3 odd = Product3(LoadWord(a, I0 + 1), LoadWord(b, J0 - 1));
    (AddColumnProduct<I0, J0, I>(sum, odd, a, b), ...);
    AddSum(sum, odd);
  } else {
    (AddProduct(sum, LoadWord(a, I0 + I), LoadWord(b, J0 - I)), ...);
  }
}

template <int I0, int J0, int I>
[[gnu::always_inline]] inline void AddHighHalfProduct(Sum2& even, Sum2& odd, const Word* a,
                                                      const Word* b) {
  AddHighHalf(I % 2 == 0 ? even : odd, LoadWord(a, I0 + I), LoadWord(b, J0 - I));
}

// The high halves of a[I0 + i] * b[J0 - i], summed.
template <int I0, int J0, int... I>
[[gnu::always_inline]] inline Sum2 HighHalves(const Word* a, const Word* b,
                                              std::integer_sequence<int, I...>) {
  Sum2 even, odd;
  if constexpr (sizeof...(I) >= 4) {
    (AddHighHalfProduct<I0, J0, I>(even, odd, a, b), ...);
    AddSum(even, odd);
  } else {
    (AddHighHalf(even, LoadWord(a, I0 + I), LoadWord(b, J0 - I)), ...);
  }
  return even;
}

// Column K of the high half of an N-word product, K = N .. 2N-2: the products
// a_i * b_(K-i) for i = K-N+1 .. N-1, added to the running sum, whose low word
// is then result word K-N.
template <int N, int K>
[[gnu::always_inline]] inline void MultiplyHighColumn(Word* d, const Word* a, const Word* b,
                                                      Sum3& sum) {
  AddColumn<K - N + 1, N - 1>(sum, a, b, Indices<2 * N - 1 - K>{});
  StoreWord(d, K - N, sum.w0);
  ShiftDown(sum);
}

// Columns First + M, the last of them 2N-2.
template <int N, int First, int... M>
[[gnu::always_inline]] inline void MultiplyHighColumns(Word* d, const Word* a, const Word* b,
                                                       Sum3& sum,
                                                       std::integer_sequence<int, M...>) {
  (MultiplyHighColumn<N, First + M>(d, a, b, sum), ...);
}

// d = the high half of a*b by the column rule; d may be a (each result word is
// stored a whole column after the last read of its word of a).
template <int N>
[[gnu::always_inline]] inline void MultiplyHighStraight(Word* d, const Word* a, const Word* b) {
  d = Biased(d);
  a = Biased(a);
  b = Biased(b);
  Sum3 sum = Widen(HighHalves<0, N - 1>(a, b, Indices<N>{}));
  MultiplyHighColumns<N, N>(d, a, b, sum, Indices<N - 1>{});
  StoreWord(d, N - 1, sum.w0);
}

// The off-diagonal products s_(I0+i) * s_(J0-i) of a square's column, summed.
template <int I0, int J0, int... I>
[[gnu::always_inline]] inline Sum3 ColumnPairs(const Word* s, std::integer_sequence<int, I...>) {
  Sum3 pairs = Product3(LoadWord(s, I0), LoadWord(s, J0));
  AddColumn<I0 + 1, J0 - 1>(pairs, s, s, Indices<sizeof...(I) - 1>{});
  return pairs;
}

// Column K of a square, pairs from s_I0 on: twice the off-diagonal sum, then
// the diagonal once when K is even.
template <int K, int I0>
[[gnu::always_inline]] inline void AddSquareColumn(const Word* s, Sum3& sum) {
  constexpr int pairs = (K + 1) / 2 - I0;
  if constexpr (pairs > 0) {
    const Sum3 offDiagonal = ColumnPairs<I0, K - I0>(s, Indices<pairs>{});
    AddSum(sum, offDiagonal);
    AddSum(sum, offDiagonal);
  }
  if constexpr (K % 2 == 0) AddProduct(sum, LoadWord(s, K / 2), LoadWord(s, K / 2));
}

template <int N, int K>
[[gnu::always_inline]] inline void SquareHighColumn(Word* d, const Word* s, Sum3& sum) {
  AddSquareColumn<K, K - N + 1>(s, sum);
  StoreWord(d, K - N, sum.w0);
  ShiftDown(sum);
}

// Columns First + M, the last of them 2N-2.
template <int N, int First, int... M>
[[gnu::always_inline]] inline void SquareHighColumns(Word* d, const Word* s, Sum3& sum,
                                                     std::integer_sequence<int, M...>) {
  (SquareHighColumn<N, First + M>(d, s, sum), ...);
}

// d = the high half of s^2 by the column rule, the same bits as
// MultiplyHighStraight<N>(d, s, s); d may be s.
template <int N>
[[gnu::always_inline]] inline void SquareHighStraight(Word* d, const Word* s) {
  d = Biased(d);
  s = Biased(s);
  Sum2 high = HighHalves<0, N - 1>(s, s, Indices<N / 2>{});
  AddSum(high, high);
  if constexpr (N % 2 == 1) {
    AddHighHalf(high, LoadWord(s, N / 2), LoadWord(s, N / 2));
  }
  Sum3 sum = Widen(high);
  SquareHighColumns<N, N>(d, s, sum, Indices<N - 1>{});
  StoreWord(d, N - 1, sum.w0);
}

// Column K of the full product of two M-word numbers.
template <int M, int K>
[[gnu::always_inline]] inline void FullProductColumn(Word* r, const Word* a, const Word* b,
                                                     Sum3& sum) {
  constexpr int first = K < M ? 0 : K - M + 1;
  constexpr int last = K < M ? K : M - 1;
  AddColumn<first, K - first>(sum, a, b, Indices<last - first + 1>{});
  StoreWord(r, K, sum.w0);
  ShiftDown(sum);
}

template <int M, int... K>
[[gnu::always_inline]] inline void FullProductColumns(Word* r, const Word* a, const Word* b,
                                                      std::integer_sequence<int, K...>) {
  Sum3 sum;
  (FullProductColumn<M, K>(r, a, b, sum), ...);
  StoreWord(r, 2 * M - 1, sum.w0);
}

// r[0 .. 2M) = a*b for M-word a and b; r overlaps neither.
template <int M>
[[gnu::always_inline]] inline void FullProductStraight(Word* r, const Word* a, const Word* b) {
  r = Biased(r);
  a = Biased(a);
  b = Biased(b);
  FullProductColumns<M>(r, a, b, Indices<2 * M - 1>{});
}

template <int M, int K>
[[gnu::always_inline]] inline void FullSquareColumn(Word* r, const Word* s, Sum3& sum) {
  AddSquareColumn < K, K<M ? 0 : K - M + 1>(s, sum);
  StoreWord(r, K, sum.w0);
  ShiftDown(sum);
}

template <int M, int... K>
[[gnu::always_inline]] inline void FullSquareColumns(Word* r, const Word* s,
                                                     std::integer_sequence<int, K...>) {
  Sum3 sum;
  (FullSquareColumn<M, K>(r, s, sum), ...);
  StoreWord(r, 2 * M - 1, sum.w0);
}

// r[0 .. 2M) = s^2 for M-word s; r does not overlap s.
template <int M>
[[gnu::always_inline]] inline void FullSquareStraight(Word* r, const Word* s) {
  r = Biased(r);
  s = Biased(s);
  FullSquareColumns<M>(r, s, Indices<2 * M - 1>{});
}

}  // namespace fixmath::detail
