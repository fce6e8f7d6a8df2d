// Word products and the multi-word column sums through which the kernels form
// their results. Only the kernel definitions include this.
//
// One product added into a three-word sum is one mul, one add and two adc:
// the adds of successive products form one chain through the sum's words, so
// the chain, not the multiplier, sets the pace. The straight-line columns
// therefore spread a long column's products over two sums, each with its own
// chain, and add them at the column's end. The steps are written in assembly
// because g++ turns the same sums in C++ into flag spills and compares.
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

// A sum of up to three words, least significant first. The kernels hold them
// as locals only, so g++ keeps every word in a register.
struct Sum3 {
  Word w0 = 0, w1 = 0, w2 = 0;
};

// A two-word sum, for the high halves of column n-1.
struct Sum2 {
  Word w0 = 0, w1 = 0;
};

// sum = x*y, the first product of a sum.
[[gnu::always_inline]] inline Sum3 Product3(Word x, Word y) {
  const DoubleWord p = MultiplyWords(x, y);
  return {Word(p), HighWord(p), 0};
}

// sum += x*y.
[[gnu::always_inline]] inline void AddProduct(Sum3& sum, Word x, Word y) {
  asm("mulq %[y]\n\t"
      "addq %%rax, %[w0]\n\t"
      "adcq %%rdx, %[w1]\n\t"
      "adcq $0, %[w2]"
      : [w0] "+r"(sum.w0), [w1] "+r"(sum.w1), [w2] "+r"(sum.w2), "+a"(x)
      : [y] "rm"(y)
      : "rdx", "cc");
}

// sum += the high half of x*y.
[[gnu::always_inline]] inline void AddHighHalf(Sum2& sum, Word x, Word y) {
  asm("mulq %[y]\n\t"
      "addq %%rdx, %[w0]\n\t"
      "adcq $0, %[w1]"
      : [w0] "+r"(sum.w0), [w1] "+r"(sum.w1), "+a"(x)
      : [y] "rm"(y)
      : "rdx", "cc");
}

// sum += other.
[[gnu::always_inline]] inline void AddSum(Sum3& sum, const Sum3& other) {
  asm("addq %[v0], %[w0]\n\t"
      "adcq %[v1], %[w1]\n\t"
      "adcq %[v2], %[w2]"
      : [w0] "+r"(sum.w0), [w1] "+r"(sum.w1), [w2] "+r"(sum.w2)
      : [v0] "rm"(other.w0), [v1] "rm"(other.w1), [v2] "rm"(other.w2)
      : "cc");
}

[[gnu::always_inline]] inline void AddSum(Sum2& sum, const Sum2& other) {
  asm("addq %[v0], %[w0]\n\t"
      "adcq %[v1], %[w1]"
      : [w0] "+r"(sum.w0), [w1] "+r"(sum.w1)
      : [v0] "rm"(other.w0), [v1] "rm"(other.w1)
      : "cc");
}

// Moves the sum down one word once its lowest word has been stored.
[[gnu::always_inline]] inline void ShiftDown(Sum3& sum) {
  sum = {sum.w1, sum.w2, 0};
}

[[gnu::always_inline]] inline Sum3 Widen(const Sum2& sum) {
  return {sum.w0, sum.w1, 0};
}

}  // namespace fixmath::detail
