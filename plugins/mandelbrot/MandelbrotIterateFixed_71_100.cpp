// MandelbrotIterateFixed<n> for n = 71 to 100.
#include "plugins/mandelbrot/MandelbrotIterateFixed.tpp"

FIXMATH_WORD_COUNTS_71_100(MANDELBROT_INSTANTIATE_ITERATE)
