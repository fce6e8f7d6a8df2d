// Word products and the three-word column sums through which the kernels form
// their results. Only the kernel definitions include this.
#pragma once

#include <utility>

#include "fixmath/WordArray.h"

namespace fixmath::detail {

using DoubleWord = unsigned __int128;

// The positions of a straight-line stretch, expanded at compile time.
template <int Count>
using Indices = std::make_integer_sequence<int, Count>;

[[gnu::always_inline]] inline DoubleWord MultiplyWords(Word x, Word y) {
  return DoubleWord(x) * y;
}

[[gnu::always_inline]] inline Word HighWord(DoubleWord value) {
  return Word(value >> 64);
}

// A three-word sum is held as its two low words `low` and its top word `top`,
// in locals: g++ keeps them in registers and turns each addition below into
// one add and two add-with-carry instructions.
[[gnu::always_inline]] inline void AddProduct(DoubleWord& low, Word& top, DoubleWord product) {
  low += product;
  top += low < product;
}

[[gnu::always_inline]] inline void AddSum(DoubleWord& low, Word& top, DoubleWord sumLow,
                                          Word sumTop) {
  low += sumLow;
  top += sumTop + (low < sumLow);
}

// Moves the sum down one word once its lowest word has been stored.
[[gnu::always_inline]] inline DoubleWord ShiftDown(DoubleWord low, Word top) {
  return (low >> 64) | (DoubleWord(top) << 64);
}

}  // namespace fixmath::detail
