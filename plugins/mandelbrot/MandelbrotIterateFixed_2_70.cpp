// MandelbrotIterateFixed<n> for n = 2 to 70.
#include "plugins/mandelbrot/MandelbrotIterateFixed.tpp"

FIXMATH_WORD_COUNTS_2_70(MANDELBROT_INSTANTIATE_ITERATE)

// The point requests' routines of 2 and 3 words.
template int mandelbrot::MandelbrotIterateFixed<2, mandelbrot::NoTrace, true>(
    const mandelbrot::Word*, const mandelbrot::Word*, const mandelbrot::Word*,
    const mandelbrot::Word*, int);
template int mandelbrot::MandelbrotIterateFixed<3, mandelbrot::NoTrace, true>(
    const mandelbrot::Word*, const mandelbrot::Word*, const mandelbrot::Word*,
    const mandelbrot::Word*, int);
