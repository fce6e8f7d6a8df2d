// Word operations on the n-word numbers of the classic set's fixed-point
// iteration: 64-bit words, least significant first, one two's-complement number,
// every result taken modulo 2^(64n). The numbers are the routine's own aligned
// locals. Up to 32 words every operation is straight-line code; above, a loop.
#pragma once

#include <x86intrin.h>

#include <cstring>
#include <utility>

#include "fixmath/WordArray.h"

namespace mandelbrot::words {

using fixmath::Word;
using DoubleWord = unsigned __int128;

inline constexpr int kStraightLineWords = 32;

template <int N, class F>
[[gnu::always_inline]] inline void ForEachWord(F&& f) {
  if constexpr (N <= kStraightLineWords) {
    [&]<int... I>(std::integer_sequence<int, I...>) __attribute__((always_inline)) {
      (f(I), ...);
    }
    (std::make_integer_sequence<int, N>{});
  } else {
    for (int i = 0; i < N; ++i) f(i);
  }
}

[[gnu::always_inline]] inline unsigned char AddWithCarry(unsigned char carry, Word a, Word b,
                                                         Word& sum) {
  unsigned long long result;
  carry = _addcarry_u64(carry, a, b, &result);
  sum = result;
  return carry;
}

[[gnu::always_inline]] inline unsigned char SubtractWithBorrow(unsigned char borrow, Word a, Word b,
                                                               Word& difference) {
  unsigned long long result;
  borrow = _subborrow_u64(borrow, a, b, &result);
  difference = result;
  return borrow;
}

template <int N>
[[gnu::always_inline]] inline bool IsNegative(const Word* a) {
  return (a[N - 1] >> 63) != 0;
}

// sum = a + b; sum may be a or b.
template <int N>
[[gnu::always_inline]] inline void Add(Word* sum, const Word* a, const Word* b) {
  unsigned char carry = 0;
  ForEachWord<N>([&](int i) __attribute__((always_inline)) {
    carry = AddWithCarry(carry, a[i], b[i], sum[i]);
  });
}

// difference = a - b; difference may be a or b.
template <int N>
[[gnu::always_inline]] inline void Subtract(Word* difference, const Word* a, const Word* b) {
  unsigned char borrow = 0;
  ForEachWord<N>([&](int i) __attribute__((always_inline)) {
    borrow = SubtractWithBorrow(borrow, a[i], b[i], difference[i]);
  });
}

// a = -a when `negate`, without a branch on it: signs of orbit points follow no
// pattern a branch predictor could learn.
template <int N>
[[gnu::always_inline]] inline void NegateIf(Word* a, bool negate) {
  const Word mask = Word(0) - Word(negate);
  unsigned char carry = negate;
  ForEachWord<N>([&](int i) __attribute__((always_inline)) {
    carry = AddWithCarry(carry, a[i] ^ mask, 0, a[i]);
  });
}

// a = |a|, read afterwards as an unsigned number (so the most negative number
// stays itself and reads as 2^(64n-1)). Returns whether a was negative.
template <int N>
[[gnu::always_inline]] inline bool MakeMagnitude(Word* a) {
  const bool negative = IsNegative<N>(a);
  NegateIf<N>(a, negative);
  return negative;
}

// result = (a << Shift) + c: a plain left shift of the whole number, the bits
// shifted out at the top lost. result may be a or c.
template <int N, int Shift>
[[gnu::always_inline]] inline void ShiftLeftAdd(Word* result, const Word* a, const Word* c) {
  static_assert(Shift > 0 && Shift < 64);
  Word below = 0;
  unsigned char carry = 0;
  ForEachWord<N>([&](int i) __attribute__((always_inline)) {
    const Word word = a[i];
    const Word shifted = (word << Shift) | (below >> (64 - Shift));
    below = word;
    carry = AddWithCarry(carry, shifted, c[i], result[i]);
  });
}

// The top word of a + b, with the carries of all words below it.
template <int N>
[[gnu::always_inline]] inline Word TopWordOfSum(const Word* a, const Word* b) {
  unsigned char carry = 0;
  Word sum = 0;
  ForEachWord<N>([&](int i) __attribute__((always_inline)) {
    carry = AddWithCarry(carry, a[i], b[i], sum);
  });
  return sum;
}

template <int N>
[[gnu::always_inline]] inline bool Equal(const Word* a, const Word* b) {
  return std::memcmp(a, b, N * sizeof(Word)) == 0;
}

template <int N>
[[gnu::always_inline]] inline void Copy(Word* destination, const Word* source) {
  std::memcpy(destination, source, N * sizeof(Word));
}

// The three-word column sums of the inline products below: low holds the two
// lower words, top the third.
[[gnu::always_inline]] inline void AddToColumn(DoubleWord& low, Word& top, DoubleWord product) {
  low += product;
  top += low < product;
}

[[gnu::always_inline]] inline DoubleWord NextColumn(DoubleWord low, Word top) {
  return (low >> 64) | (DoubleWord(top) << 64);
}

// product = the high half of a*b for unsigned n-word a and b by the column rule:
// of the 2n-word product only the columns k = i + j >= n - 1 are summed, column
// n - 1 with the high word of each of its partial products only; result word m
// is column n + m with the carries from below. For the few words of the
// routines that multiply inline; product must not overlap a or b.
template <int N>
[[gnu::always_inline]] inline void HighProduct(Word* product, const Word* a, const Word* b) {
  DoubleWord low = 0;
  Word top = 0;
#pragma GCC unroll 8
  for (int i = 0; i < N; ++i) low += (DoubleWord(a[i]) * b[N - 1 - i]) >> 64;
#pragma GCC unroll 8
  for (int k = N; k <= 2 * N - 2; ++k) {
    top = 0;
#pragma GCC unroll 8
    for (int i = k - N + 1; i < N; ++i) AddToColumn(low, top, DoubleWord(a[i]) * b[k - i]);
    product[k - N] = Word(low);
    low = NextColumn(low, top);
  }
  product[N - 1] = Word(low);
}

// square = the high half of a^2 by the same column rule, each off-diagonal
// product formed once and counted twice; square must not overlap a.
template <int N>
[[gnu::always_inline]] inline void HighSquare(Word* square, const Word* a) {
  DoubleWord low = 0;
#pragma GCC unroll 8
  for (int i = 0; i < N - 1 - i; ++i) low += (DoubleWord(a[i]) * a[N - 1 - i]) >> 64;
  low += low;
  if constexpr (N % 2 == 1) low += (DoubleWord(a[N / 2]) * a[N / 2]) >> 64;
#pragma GCC unroll 8
  for (int k = N; k <= 2 * N - 2; ++k) {
    DoubleWord pairs = 0;
    Word pairsTop = 0;
#pragma GCC unroll 8
    for (int i = k - N + 1; i < k - i; ++i)
      AddToColumn(pairs, pairsTop, DoubleWord(a[i]) * a[k - i]);
    Word top = 0;
    AddToColumn(low, top, pairs);
    AddToColumn(low, top, pairs);
    top += 2 * pairsTop;
    if (k % 2 == 0) AddToColumn(low, top, DoubleWord(a[k / 2]) * a[k / 2]);
    square[k - N] = Word(low);
    low = NextColumn(low, top);
  }
  square[N - 1] = Word(low);
}

}  // namespace mandelbrot::words
