// Inline word operations for fixed-point routines built for one word count n:
// 64-bit words, least significant first, one two's-complement number, every
// result taken modulo 2^(64n). Everything is forced inline, so that a routine
// of n words compiles to straight-line carry chains on its own aligned locals.
#pragma once

#include <x86intrin.h>

#include <cstring>
#include <utility>

#include "fixmath/WordArray.h"

namespace fixmath::words {

// The routines' own words. unsigned long long, not fixmath::Word (unsigned
// long): the carry intrinsics write through unsigned long long*, and a
// temporary in between would be kept in memory inside loops. The square kernels
// access their operands bytewise, so they take these arrays as well.
using Limb = unsigned long long;
static_assert(sizeof(Limb) == sizeof(fixmath::Word));
using DoubleLimb = unsigned __int128;

inline constexpr int kStraightLineWords = 16;

// f(0), ..., f(Count - 1), written out.
template <int Count, class F>
[[gnu::always_inline]] inline void StraightLine(F&& f) {
  [&]<int... I>(std::integer_sequence<int, I...>) __attribute__((always_inline)) {
    (f(I), ...);
  }
  (std::make_integer_sequence<int, Count>{});
}

// f(0), ..., f(N - 1): written out up to 16 words; above, a loop over
// written-out blocks of eight, so that a carry chain runs through each block
// unbroken by the loop's own instructions. (Written out whole, the passes of
// 32 words run slower than in blocks.)
template <int N, class F>
[[gnu::always_inline]] inline void ForEachWord(F&& f) {
  if constexpr (N <= kStraightLineWords) {
    StraightLine<N>(f);
  } else {
    constexpr int kBlock = 8;
    for (int base = 0; base + kBlock <= N; base += kBlock) {
      StraightLine<kBlock>([&](int i) __attribute__((always_inline)) { f(base + i); });
    }
    StraightLine<N % kBlock>([&](int i) __attribute__((always_inline)) { f(N - N % kBlock + i); });
  }
}

[[gnu::always_inline]] inline unsigned char AddWithCarry(unsigned char carry, Limb a, Limb b,
                                                         Limb& sum) {
  return _addcarry_u64(carry, a, b, &sum);
}

[[gnu::always_inline]] inline unsigned char SubtractWithBorrow(unsigned char borrow, Limb a, Limb b,
                                                               Limb& difference) {
  return _subborrow_u64(borrow, a, b, &difference);
}

template <int N>
[[gnu::always_inline]] inline bool IsNegative(const Limb* a) {
  return (a[N - 1] >> 63) != 0;
}

// sum = a + b; sum may be a or b.
template <int N>
[[gnu::always_inline]] inline void Add(Limb* sum, const Limb* a, const Limb* b) {
  unsigned char carry = 0;
  ForEachWord<N>([&](int i) __attribute__((always_inline)) {
    carry = AddWithCarry(carry, a[i], b[i], sum[i]);
  });
}

// difference = a - b; difference may be a or b.
template <int N>
[[gnu::always_inline]] inline void Subtract(Limb* difference, const Limb* a, const Limb* b) {
  unsigned char borrow = 0;
  ForEachWord<N>([&](int i) __attribute__((always_inline)) {
    borrow = SubtractWithBorrow(borrow, a[i], b[i], difference[i]);
  });
}

// a = -a when `negate`. A number that is not negative costs nothing but the
// test: that saves two passes half of the time, more than the occasional
// mispredicted branch on an orbit's chaotic signs costs.
template <int N>
[[gnu::always_inline]] inline void NegateIf(Limb* a, bool negate) {
  if (!negate) return;
  // Complementing leaves the flags alone, so the carry chain runs unbroken.
  unsigned char carry = 1;
  ForEachWord<N>([&](int i) __attribute__((always_inline)) {
    carry = AddWithCarry(carry, ~a[i], 0, a[i]);
  });
}

// a = |a|, read afterwards as an unsigned number (so the most negative number
// stays itself and reads as 2^(64n-1)). Returns whether a was negative.
template <int N>
[[gnu::always_inline]] inline bool MakeMagnitude(Limb* a) {
  const bool negative = IsNegative<N>(a);
  NegateIf<N>(a, negative);
  return negative;
}

// result = (a << Shift) + c: a plain left shift of the whole number, the bits
// shifted out at the top lost. result may be a or c.
template <int N, int Shift>
[[gnu::always_inline]] inline void ShiftLeftAdd(Limb* result, const Limb* a, const Limb* c) {
  static_assert(Shift > 0 && Shift < 64);
  Limb below = 0;
  unsigned char carry = 0;
  ForEachWord<N>([&](int i) __attribute__((always_inline)) {
    const Limb word = a[i];
    const Limb shifted = (word << Shift) | (below >> (64 - Shift));
    below = word;
    carry = AddWithCarry(carry, shifted, c[i], result[i]);
  });
}

// ShiftLeftAdd, answering whether the exact (a << Shift) + c, a and c read as
// signed numbers, lies outside the signed range of N words, so that the result
// wrapped. c must not be result.
template <int N, int Shift>
[[gnu::always_inline]] inline bool ShiftLeftAddOverflows(Limb* result, const Limb* a,
                                                         const Limb* c) {
  static_assert(Shift > 0 && Shift < 64);
  const long long cSign = IsNegative<N>(c) ? -1 : 0;
  Limb below = 0;
  unsigned char carry = 0;
  ForEachWord<N>([&](int i) __attribute__((always_inline)) {
    const Limb word = a[i];
    const Limb shifted = (word << Shift) | (below >> (64 - Shift));
    below = word;
    carry = AddWithCarry(carry, shifted, c[i], result[i]);
  });
  // What the exact sum holds above the N words: a's bits shifted out (with
  // its sign), c's sign and the carry. In range it only extends the sign.
  const long long above = (static_cast<long long>(below) >> (64 - Shift)) + cSign + carry;
  return above != (IsNegative<N>(result) ? -1 : 0);
}

// The top word of a + b, with the carries of all words below it.
template <int N>
[[gnu::always_inline]] inline Limb TopWordOfSum(const Limb* a, const Limb* b) {
  unsigned char carry = 0;
  Limb sum = 0;
  ForEachWord<N>([&](int i) __attribute__((always_inline)) {
    carry = AddWithCarry(carry, a[i], b[i], sum);
  });
  return sum;
}

template <int N>
[[gnu::always_inline]] inline bool Equal(const Limb* a, const Limb* b) {
  return std::memcmp(a, b, N * sizeof(Limb)) == 0;
}

template <int N>
[[gnu::always_inline]] inline void Copy(Limb* destination, const Limb* source) {
  std::memcpy(destination, source, N * sizeof(Limb));
}

// The three-word column sums of the inline products below: low holds the two
// lower words, top the third.
[[gnu::always_inline]] inline void AddToColumn(DoubleLimb& low, Limb& top, DoubleLimb product) {
  low += product;
  top += low < product;
}

[[gnu::always_inline]] inline DoubleLimb NextColumn(DoubleLimb low, Limb top) {
  return (low >> 64) | (DoubleLimb(top) << 64);
}

// product = the high half of a*b for unsigned n-word a and b by the column rule:
// of the 2n-word product only the columns k = i + j >= n - 1 are summed, column
// n - 1 with the high word of each of its partial products only; result word m
// is column n + m with the carries from below. For the few words of the
// routines that multiply inline; product must not overlap a or b.
template <int N>
[[gnu::always_inline]] inline void HighProduct(Limb* product, const Limb* a, const Limb* b) {
  DoubleLimb low = 0;
  Limb top = 0;
#pragma GCC unroll 8
  for (int i = 0; i < N; ++i) low += (DoubleLimb(a[i]) * b[N - 1 - i]) >> 64;
#pragma GCC unroll 8
  for (int k = N; k <= 2 * N - 2; ++k) {
    top = 0;
#pragma GCC unroll 8
    for (int i = k - N + 1; i < N; ++i) AddToColumn(low, top, DoubleLimb(a[i]) * b[k - i]);
    product[k - N] = Limb(low);
    low = NextColumn(low, top);
  }
  product[N - 1] = Limb(low);
}

// square = the high half of a^2 by the same column rule, each off-diagonal
// product formed once and counted twice; square must not overlap a.
template <int N>
[[gnu::always_inline]] inline void HighSquare(Limb* square, const Limb* a) {
  DoubleLimb low = 0;
#pragma GCC unroll 8
  for (int i = 0; i < N - 1 - i; ++i) low += (DoubleLimb(a[i]) * a[N - 1 - i]) >> 64;
  low += low;
  if constexpr (N % 2 == 1) low += (DoubleLimb(a[N / 2]) * a[N / 2]) >> 64;
#pragma GCC unroll 8
  for (int k = N; k <= 2 * N - 2; ++k) {
    DoubleLimb pairs = 0;
    Limb pairsTop = 0;
#pragma GCC unroll 8
    for (int i = k - N + 1; i < k - i; ++i)
      AddToColumn(pairs, pairsTop, DoubleLimb(a[i]) * a[k - i]);
    Limb top = 0;
    AddToColumn(low, top, pairs);
    AddToColumn(low, top, pairs);
    top += 2 * pairsTop;
    if (k % 2 == 0) AddToColumn(low, top, DoubleLimb(a[k / 2]) * a[k / 2]);
    square[k - N] = Limb(low);
    low = NextColumn(low, top);
  }
  square[N - 1] = Limb(low);
}

}  // namespace fixmath::words
