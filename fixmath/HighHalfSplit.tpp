// Definition of SplitMultiplyHigh<n> and SplitSquareHigh<n>, included only by
// their instantiation unit. The comment in HighHalfSplit.h derives the split.
#pragma once

#include "fixmath/FixedMultiplyKernel.h"
#include "fixmath/HighHalfSplit.h"
#include "fixmath/KernelThresholds.h"
#include "fixmath/WordPasses.h"

namespace fixmath::detail {

// r[0 .. N) += 2x for an H-word x (x is doubled in place), or r += x + y.
template <int N, int H>
[[gnu::always_inline]] inline void AddCross(Limb* r, Limb* x, const Limb* y) {
  const unsigned char carryCross = AddWords<H>(x, x, y);
  const unsigned char carry = AddWords<H>(r, r, x);
  Increment<N - H>(r + H, Limb(carryCross) + carry);
}

// x = T_H(a, b) for H-word a and b, into scratch x: by the split kernel itself
// from kSplitCrossWords on, below by the column sums in place on a copy.
template <int H>
[[gnu::always_inline]] inline void CrossHigh(Limb* x, const Word* a, const Word* b) {
  if constexpr (H >= kSplitCrossWords) {
    SplitMultiplyHigh<H>(x, a, b);
  } else {
    CopyWords<H>(x, a);
    FixedMultiplyKernel<H>(Words(x), b);
  }
}

template <int N>
void SplitMultiplyHigh(Limb* d, const Word* a, const Word* b) {
  constexpr int h = N / 2, l = N - h;
  Limb x[l], y[l];
  if constexpr (N % 2 == 0) {
    FullProduct<h>(d, a + l, b + l);
    CrossHigh<h>(x, a, b + l);
    CrossHigh<h>(y, b, a + l);
  } else {
    Limb shifted[l];
    d[0] = 0;
    FullProduct<h>(d + 1, a + l, b + l);
    CrossHigh<l>(x, a, b + h);
    CopyWords<l>(shifted, a + h);
    shifted[0] = 0;
    CrossHigh<l>(y, Words(shifted), b);
  }
  AddCross<N, l>(d, x, y);
}

template <int N>
void SplitSquareHigh(Limb* d, const Word* s) {
  constexpr int h = N / 2, l = N - h;
  Limb x[l];
  if constexpr (N % 2 == 0) {
    FullSquare<h>(d, s + l);
    CrossHigh<h>(x, s, s + l);
    AddCross<N, l>(d, x, x);
  } else {
    d[0] = 0;
    FullSquare<h>(d + 1, s + l);
    CrossHigh<l>(x, s, s + h);
    AddCross<N, l>(d, x, x);
    // The cross part holds hi(s_h^2) once, which the doubling took twice.
    const Word sh = LoadWord(s, h);
    Decrement<N>(d, HighWord(MultiplyWords(sh, sh)));
  }
}

}  // namespace fixmath::detail
