// The classic set's fixed-point point functions. They read the explorer's
// arrays in place: of each g-word number (67 integer bits) the n words just
// below the top word form a working number with three integer bits and the same
// binary point, and the routine of n words iterates on them (see
// MandelbrotIterateFixed.h). The escape radius is always 2.
#pragma once

#include "engine/PluginInterface.h"

namespace mandelbrot {

// Words per number for a request of `bits` precision bits: (bits - 58) / 62 + 2,
// truncating, so 2 up to 119 bits and one more for every further 62 bits;
// never below 2, and never above 120, the deepest routine.
int WorkingWordCount(int bits);

// z0 = (x, y), c = (seedX, seedY), no shortcut and no range test. When the
// explorer's arrays hold fewer than n + 1 words (requests of 7374 bits and more,
// where n stays 120 while the explorer's arrays stop at 120 words), the missing
// lowest words of the working numbers are taken as zero.
int CountJuliaFixed(const engine::CalcFixedRecord& request);

// c = z0 = the pixel. Inside at once for -2 <= x < 0 on the real axis; 0 for a
// pixel with x or y outside [-2, 2.03125); otherwise as CountJuliaFixed, except
// that at 2 and 3 words an orbit that leaves the working range [-4, 4) escapes.
int CountPointFixed(const engine::CalcFixedRecord& request);

}  // namespace mandelbrot
