// Linear passes over the split kernels' words: sums, differences and
// one-word multiples with their carries, over arrays of fixed lengths. Only
// the kernel definitions include this.
//
// Results go to the kernels' own scratch (Limb arrays, written directly, so
// that a carry chain stays in the flags from word to word); operands are read
// through LoadWord, so that they may also be the callers' arrays at any even
// byte address.
#pragma once

#include <type_traits>

#include "fixmath/ColumnSum.h"
#include "fixmath/FullProduct.h"
#include "fixmath/WorkingWords.h"

namespace fixmath::detail {

static_assert(std::is_same_v<Limb, words::Limb>);

// A Limb array as the kernels take their operands.
[[gnu::always_inline]] inline Word* Words(Limb* array) {
  return reinterpret_cast<Word*>(array);
}

template <int Count>
[[gnu::always_inline]] inline void CopyWords(void* destination, const void* source) {
  __builtin_memcpy(destination, source, Count * sizeof(Word));
}

// r = x + y + carry over Count words; returns the carry out. r may be x or y.
template <int Count>
[[gnu::always_inline]] inline unsigned char AddWords(Limb* r, const void* x, const void* y,
                                                     unsigned char carry = 0) {
  const Word* xw = static_cast<const Word*>(x);
  const Word* yw = static_cast<const Word*>(y);
  words::ForEachWord<Count>([&](int i) __attribute__((always_inline)) {
    carry = _addcarry_u64(carry, LoadWord(xw, i), LoadWord(yw, i), &r[i]);
  });
  return carry;
}

// r = x - y - borrow over Count words; returns the borrow out. r may be x or y.
template <int Count>
[[gnu::always_inline]] inline unsigned char SubtractWords(Limb* r, const void* x, const void* y,
                                                          unsigned char borrow = 0) {
  const Word* xw = static_cast<const Word*>(x);
  const Word* yw = static_cast<const Word*>(y);
  words::ForEachWord<Count>([&](int i) __attribute__((always_inline)) {
    borrow = _subborrow_u64(borrow, LoadWord(xw, i), LoadWord(yw, i), &r[i]);
  });
  return borrow;
}

// r += carry over Count words; returns the carry out.
template <int Count>
[[gnu::always_inline]] inline unsigned char AddCarry(Limb* r, unsigned char carry) {
  words::ForEachWord<Count>([&](int i) __attribute__((always_inline)) {
    carry = _addcarry_u64(carry, r[i], 0, &r[i]);
  });
  return carry;
}

// r += value over Count words, modulo 2^(64 Count). The carry seldom runs past
// the first word, so the pass stops where it ends.
template <int Count>
[[gnu::always_inline]] inline void Increment(Limb* r, Limb value) {
  r[0] += value;
  if (r[0] >= value) return;
  for (int i = 1; i < Count; ++i) {
    if (++r[i] != 0) return;
  }
}

// r -= value over Count words, modulo 2^(64 Count).
template <int Count>
[[gnu::always_inline]] inline void Decrement(Limb* r, Limb value) {
  const Limb old = r[0];
  r[0] -= value;
  if (old >= value) return;
  for (int i = 1; i < Count; ++i) {
    if (r[i]-- != 0) return;
  }
}

// Whether x < y, for Count-word x and Shorter-word y.
template <int Count, int Shorter>
[[gnu::always_inline]] inline bool LessThan(const Word* x, const Word* y) {
  if constexpr (Shorter < Count) {
    if (LoadWord(x, Count - 1) != 0) return false;
  }
  for (int i = Shorter - 1; i >= 0; --i) {
    const Word xi = LoadWord(x, i), yi = LoadWord(y, i);
    if (xi != yi) return xi < yi;
  }
  return false;
}

// d = |x - y| for Count-word x and Shorter-word y (Shorter = Count or
// Count-1); returns whether x < y. The comparison almost always ends at the
// top word; the subtraction then takes the larger operand first, chosen
// without a branch.
template <int Count, int Shorter>
[[gnu::always_inline]] inline bool AbsoluteDifference(Limb* d, const Word* x, const Word* y) {
  static_assert(Shorter <= Count && Count - Shorter <= 1);
  const bool less = LessThan<Count, Shorter>(x, y);
  const Word* larger = less ? y : x;
  const Word* smaller = less ? x : y;
  const unsigned char borrow = SubtractWords<Shorter>(d, larger, smaller);
  // When x < y the word x_(Count-1) is zero and nothing is borrowed from it.
  if constexpr (Shorter < Count) d[Count - 1] = LoadWord(x, Count - 1) - borrow;
  return less;
}

}  // namespace fixmath::detail
