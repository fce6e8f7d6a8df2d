// MandelbrotIterateFixed<n> for n = 101 to 120.
#include "plugins/mandelbrot/MandelbrotIterateFixed.tpp"

FIXMATH_WORD_COUNTS_101_120(MANDELBROT_INSTANTIATE_ITERATE)
