// The classic set's fixed-point iteration: one routine per word count n = 2 to
// 120, each iterating z <- z^2 + c on n-word numbers with three integer bits
// (two's complement, least significant word first, value = N / 2^(64n - 3), so
// 1.0 is the top word 0x2000000000000000 and the range is -4 to 4).
//
// MandelbrotIterateFixed<n>(x, y, cx, cy, maxIterations) reads n words at each
// of its four pointers (which may be the same arrays) into locals and writes
// nothing else. It returns the least k below maxIterations for which the k-th
// orbit point (z0 the start) has |z|^2 >= 4 by its truncated squares (> 4 at 2
// and 3 words), else maxIterations, also as soon as the orbit comes back exactly
// to a saved earlier point (the arithmetic is exact, so such an orbit never
// escapes). A limit below 1 gives 0.
//
// Squares are formed inline up to 4 words and by fixmath::FixedSquareKernel<n>
// from 5 words on, with the same bits either way. The cross term 2xy takes
// three forms, each giving its own lowest bits: the signed high half of x*y
// inline (2 and 3 words), the truncated product of the magnitudes inline with
// the sign applied afterwards (4 to 7), and (x + y)^2 - x^2 - y^2 from a third
// square (8 and more).
#pragma once

#include <array>

#include "fixmath/KernelWordCounts.h"
#include "fixmath/WordArray.h"

namespace mandelbrot {

using fixmath::Word;

// What a routine reports of its exit, for tests; k is the index of the orbit
// point concerned. The routines of the table report nothing.
struct NoTrace {
  static void Escaped(int /*k*/) {}
  static void LimitReached() {}
  // z_k equals the saved point z_savedK in every word.
  static void Repeated(int /*k*/, int /*savedK*/) {}
};

inline constexpr int kMinIterateWords = 2;
inline constexpr int kMaxIterateWords = 120;

// With EscapeOutOfRange (2 and 3 words, for point requests, where c lies
// within [-2, 2]) an orbit whose next point leaves [-4, 4) in either part
// escapes at that point instead of wrapping: at these counts a point with
// |z|^2 of exactly 4 goes on, and c = 2 would otherwise wrap from 6 to -2 and
// repeat for ever.
template <int N, class Trace = NoTrace, bool EscapeOutOfRange = false>
int MandelbrotIterateFixed(const Word* x, const Word* y, const Word* cx, const Word* cy,
                           int maxIterations);

#define MANDELBROT_DECLARE_ITERATE(n)                                                           \
  extern template int MandelbrotIterateFixed<n, NoTrace>(const Word*, const Word*, const Word*, \
                                                         const Word*, int);
FIXMATH_WORD_COUNTS(MANDELBROT_DECLARE_ITERATE)
#undef MANDELBROT_DECLARE_ITERATE
extern template int MandelbrotIterateFixed<2, NoTrace, true>(const Word*, const Word*, const Word*,
                                                             const Word*, int);
extern template int MandelbrotIterateFixed<3, NoTrace, true>(const Word*, const Word*, const Word*,
                                                             const Word*, int);

using IterateFn = int (*)(const Word* x, const Word* y, const Word* cx, const Word* cy,
                          int maxIterations);

// Slot n holds MandelbrotIterateFixed<n> for n = 2 to 120, as the kernel
// tables hold their kernels; the other slots are null.
inline constexpr int kIterateTableSlots = fixmath::kKernelTableSlots;
extern const std::array<IterateFn, kIterateTableSlots> MandelbrotIterateFixedTable;

}  // namespace mandelbrot
