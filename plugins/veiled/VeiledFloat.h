// Veiled's map in doubles: the classic square with its imaginary part damped
// by a sine, x' = x^2 - y^2 + cx, y' = (1 - sin s) s + cy with s = 2xy. The
// operation order is part of the result.
#pragma once

#include "engine/PluginInterface.h"

namespace veiled {

// Iterates z = (x, y) in place while x^2 + y^2 < bailout, at most
// maxIterations steps; returns the steps taken (0 for a limit below 1).
int VeiledIterateFloat(int maxIterations, double& x, double& y, double cx, double cy,
                       double bailout);

// The point function of both modes: z from the record's (x, y), c from its
// seed; the final z goes back into x and y.
int CountFloat(engine::CalcFloatRecord& request);

}  // namespace veiled
