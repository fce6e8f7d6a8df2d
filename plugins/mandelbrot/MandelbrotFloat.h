// The classic set's double-precision point functions: z <- z^2 + c until
// x^2 + y^2 >= bailout (a NaN escapes) or the limit, with in-set shortcuts for
// the largest regions of the set in point requests.
#pragma once

#include "engine/PluginInterface.h"

namespace mandelbrot {

// The plain iteration: the count of steps before x^2 + y^2 >= bailout, or
// maxIterations; a limit below 1 gives 0.
int MandelbrotIterateFloat(double zx, double zy, double cx, double cy, double bailout,
                           int maxIterations);

// Whether c = (x, y) lies in the real segment [-2, 0.25), the period-2 disc, the
// main cardioid or a period-3 disc, by the cheap tests the point function uses.
// Never with a bailout below 4 (or NaN), where the regions need not be inside.
bool InsideByShortcut(double x, double y, double bailout);

// c = z0 = the pixel (x, y). With wantFinalZ the shortcuts are skipped and the
// final orbit point is written into x and y.
int CountPointFloat(engine::CalcFloatRecord& request);

// z0 = (x, y), c = the seed; no shortcuts. With wantFinalZ the final orbit
// point is written into x and y.
int CountJuliaFloat(engine::CalcFloatRecord& request);

}  // namespace mandelbrot
