// MandelbrotIterateFixed<n> for n = 2 to 70.
#include "plugins/mandelbrot/MandelbrotIterateFixed.tpp"

FIXMATH_WORD_COUNTS_2_70(MANDELBROT_INSTANTIATE_ITERATE)
