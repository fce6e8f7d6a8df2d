// Sundry's three piecewise formulas in doubles: z' = (z - 1)c or (z + 1)c by
// the side of a line (formulas 0 and 1), z' = z^2 - 1 with a correction on one
// side (formula 2). The operation order is part of the result.
#pragma once

#include "engine/PluginInterface.h"

namespace sundry {

inline constexpr int kFormulaCount = 3;

// Iterates z = (x, y) in place with the constant (cx, cy) while x^2 + y^2 <
// bailout, at most maxIterations steps; returns the steps taken. An index
// outside 0 to 2 gives 0 with z unchanged.
int SundryIterateFloat(int index, int maxIterations, double& x, double& y, double cx, double cy,
                       double bailout);

// The point function of both modes: z from the record's (x, y), c from its
// seed; the final z goes back into x and y.
int CountFloat(int index, engine::CalcFloatRecord& request);

}  // namespace sundry
