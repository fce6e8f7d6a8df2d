// Definition of MandelbrotIterateFixed<n>, included by its instantiation units
// (and by tests that trace a routine).
//
// One pass for the current point z = x + iy: the squares of |x| and |y| at
// eighth scale (a square of a 3-integer-bit number has 6 integer bits, so its
// high half read in the working format is v^2/8), the cross term, the
// escape test on x^2/8 + y^2/8 against 2^60 in the top word (|z|^2 = 4), the
// count, then z <- z^2 + c with x^2 - y^2 and 2xy brought back to the working
// format by a left shift, and every third update the cycle test.
//
// The cycle test compares the new point with a saved one, all words of y first,
// then of x. The saved point starts as z0 and is replaced by the current point
// after the 1st, 3rd, 7th, 15th, ... comparison without a match, so it becomes
// z3, z9, z21, z45, ...; each serves twice as many comparisons as the one
// before, and an orbit that has settled exactly on a cycle is caught once the
// window has grown to its period.
#pragma once

#include <cstring>

#include "fixmath/FixedSquareKernel.h"
#include "fixmath/WorkingWords.h"
#include "plugins/mandelbrot/MandelbrotIterateFixed.h"

namespace mandelbrot {
namespace detail {

using fixmath::words::Limb;

// The top word of x^2/8 + y^2/8 when |z|^2 = 4.
inline constexpr Limb kEscapeTop = Limb(1) << 60;

// The square kernel of n words; it reads and writes its operands bytewise.
template <int N>
[[gnu::always_inline]] inline void Square(Limb* destination, const Limb* source) {
  fixmath::FixedSquareKernel<N>(reinterpret_cast<Word*>(destination),
                                reinterpret_cast<const Word*>(source));
}

// 2 and 3 words: everything inline. cross = the signed high half of x*y,
// x <- x^2/8, t <- y^2/8; escape only when |z|^2 > 4.
template <int N>
[[gnu::always_inline]] inline bool SquaresWithSignedProduct(Limb* x, Limb* y, Limb* t,
                                                            Limb* cross) {
  using namespace fixmath::words;
  const bool xNegative = IsNegative<N>(x);
  const bool yNegative = IsNegative<N>(y);
  HighProduct<N>(cross, x, y);
  if (xNegative) Subtract<N>(cross, cross, y);
  if (yNegative) Subtract<N>(cross, cross, x);
  MakeMagnitude<N>(x);
  MakeMagnitude<N>(y);
  Limb square[N];
  HighSquare<N>(square, x);
  Copy<N>(x, square);
  HighSquare<N>(t, y);
  Limb sum[N];
  Add<N>(sum, x, t);
  if (sum[N - 1] != kEscapeTop) return sum[N - 1] > kEscapeTop;
  Limb below = 0;
  for (int i = 0; i < N - 1; ++i) below |= sum[i];
  return below != 0;
}

// 4 to 7 words: cross = the truncated product of |x| and |y| inline, then
// given its sign; x <- x^2/8 in place, t <- y^2/8. At 4 words the squares are
// inline too: the kernel hands each square back through memory, and there the
// reload right after its short call decided the speed of the whole iteration,
// by up to 1.7x with where code and data happened to land. From 5 words on the
// call costs nothing measurable.
template <int N>
[[gnu::always_inline]] inline bool SquaresWithMagnitudeProduct(Limb* x, Limb* y, Limb* t,
                                                               Limb* cross) {
  using namespace fixmath::words;
  const bool xNegative = MakeMagnitude<N>(x);
  const bool yNegative = MakeMagnitude<N>(y);
  HighProduct<N>(cross, x, y);
  NegateIf<N>(cross, xNegative != yNegative);
  if constexpr (N == 4) {
    Limb square[N];
    HighSquare<N>(square, x);
    Copy<N>(x, square);
    HighSquare<N>(t, y);
  } else {
    Square<N>(x, x);
    Square<N>(t, y);
  }
  return TopWordOfSum<N>(x, t) >= kEscapeTop;
}

// 8 words and more: x <- x^2/8 in place, t <- y^2/8, y <- (x + y)^2/8, and
// sum <- x^2/8 + y^2/8, whose top word decides the escape. The sum x + y is
// formed before anything changes; it wraps only when |x + y| >= 4, and then
// |z|^2 >= 8 escapes at this very test.
template <int N>
[[gnu::always_inline]] inline bool ThreeSquares(Limb* x, Limb* y, Limb* t, Limb* sum) {
  using namespace fixmath::words;
  Add<N>(sum, x, y);
  MakeMagnitude<N>(x);
  MakeMagnitude<N>(y);
  MakeMagnitude<N>(sum);
  Square<N>(x, x);
  Square<N>(t, y);
  Square<N>(y, sum);
  Add<N>(sum, x, t);
  return sum[N - 1] >= kEscapeTop;
}

}  // namespace detail

template <int N, class Trace, bool EscapeOutOfRange>
int MandelbrotIterateFixed(const Word* x0, const Word* y0, const Word* cx0, const Word* cy0,
                           int maxIterations) {
  using namespace fixmath::words;
  using detail::Limb;
  static_assert(N >= kMinIterateWords && N <= kMaxIterateWords);
  // Without this a limit below 1 is never met and the count runs on past its range.
  if (maxIterations <= 0) return 0;

  // The inputs may alias one another (a point request passes the pixel as both
  // z0 and c), so everything works on copies.
  Limb x[N], y[N], cx[N], cy[N], t[N], s[N], savedX[N], savedY[N];
  std::memcpy(x, x0, sizeof x);
  std::memcpy(y, y0, sizeof y);
  std::memcpy(cx, cx0, sizeof cx);
  std::memcpy(cy, cy0, sizeof cy);
  Copy<N>(savedX, x);
  Copy<N>(savedY, y);

  int count = maxIterations;  // the limit less the points that passed the escape test
  int three = 3;              // updates left until the next comparison
  int window = 1;             // comparisons from one saved point to the next
  int left = 1;               // comparisons left until the saved point is replaced
  int savedK = 0;
  for (;;) {
    bool escaped;
    if constexpr (N <= 3) {
      escaped = detail::SquaresWithSignedProduct<N>(x, y, t, s);
    } else if constexpr (N <= 7) {
      escaped = detail::SquaresWithMagnitudeProduct<N>(x, y, t, s);
    } else {
      escaped = detail::ThreeSquares<N>(x, y, t, s);
    }
    if (escaped) {
      Trace::Escaped(maxIterations - count);
      return maxIterations - count;
    }
    if (--count == 0) {
      Trace::LimitReached();
      return maxIterations;
    }

    // y <- 2xy + cy, x <- x^2 - y^2 + cx. Up to 7 words s holds xy/8 = 2xy/16;
    // from 8 words y holds (x + y)^2/8 and s holds x^2/8 + y^2/8.
    if constexpr (EscapeOutOfRange) {
      static_assert(N <= 3);
      // A point that left [-4, 4) has |z| >= 4: it escapes rather than wrap
      // back to a point that may go on.
      const bool yOut = ShiftLeftAddOverflows<N, 4>(y, s, cy);
      Subtract<N>(x, x, t);
      if (ShiftLeftAddOverflows<N, 3>(x, x, cx) || yOut) {
        Trace::Escaped(maxIterations - count);
        return maxIterations - count;
      }
    } else if constexpr (N <= 7) {
      ShiftLeftAdd<N, 4>(y, s, cy);
    } else {
      Subtract<N>(y, y, s);
      ShiftLeftAdd<N, 3>(y, y, cy);
    }
    if constexpr (!EscapeOutOfRange) {
      Subtract<N>(x, x, t);
      ShiftLeftAdd<N, 3>(x, x, cx);
    }

    if (--three != 0) continue;
    three = 3;
    const int k = maxIterations - count;
    if (Equal<N>(y, savedY) && Equal<N>(x, savedX)) {
      Trace::Repeated(k, savedK);
      return maxIterations;
    }
    if (--left != 0) continue;
    window *= 2;
    left = window;
    Copy<N>(savedX, x);
    Copy<N>(savedY, y);
    savedK = k;
  }
}

}  // namespace mandelbrot

// The explicit instantiation of the routine of n words, for the units that
// build the routines.
#define MANDELBROT_INSTANTIATE_ITERATE(n)                                         \
  template int mandelbrot::MandelbrotIterateFixed<n, mandelbrot::NoTrace, false>( \
      const mandelbrot::Word*, const mandelbrot::Word*, const mandelbrot::Word*,  \
      const mandelbrot::Word*, int);
