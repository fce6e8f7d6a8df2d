// Quadrix's map in FixedNumber arithmetic: the coefficients of x and y as exact
// tenths (a word multiply and a division by 10), the constant terms as the
// fixed-point images of their doubles, the products truncated.
#pragma once

#include "engine/FixedNumber.h"
#include "engine/PluginInterface.h"
#include "plugins/quadrix/QuadrixSettings.h"

namespace quadrix {

using engine::FixedNumber;

// Steps taken from (x, y) while x^2 + y^2 < bailout, at most maxIterations;
// the numbers' count is the word count. The arguments are only read.
int QuadrixIterateFixed(const FixedNumber& x, const FixedNumber& y, const FixedNumber& bailout,
                        int maxIterations, const QuadrixSettings& settings);

// The point function: the request's x and y at its word count.
int QuadrixCalcFixed(const engine::CalcFixedRecord& request);

}  // namespace quadrix
