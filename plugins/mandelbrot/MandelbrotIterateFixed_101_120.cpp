// MandelbrotIterateFixed<n> for n = 101 to 120.
#include "plugins/mandelbrot/MandelbrotIterateFixed.tpp"

namespace mandelbrot {

#define MANDELBROT_INSTANTIATE(n)                                                        \
  template int MandelbrotIterateFixed<n, NoTrace>(const Word*, const Word*, const Word*, \
                                                  const Word*, int);
FIXMATH_WORD_COUNTS_101_120(MANDELBROT_INSTANTIATE)
#undef MANDELBROT_INSTANTIATE

}  // namespace mandelbrot
