// Sundry's three formulas in FixedNumber arithmetic: truncated products and
// exact word-array sums, at the word count the request's bits call for.
#pragma once

#include "engine/FixedNumber.h"
#include "engine/PluginInterface.h"

namespace sundry {

using engine::FixedNumber;
using engine::FixedPair;

// Steps taken from z with the constant c while x^2 + y^2 < bailout, at most
// maxIterations; 0 for an index outside 0 to 2.
int SundryIterateFixed(int index, int maxIterations, const FixedPair& z, const FixedPair& c,
                       const FixedNumber& bailout);

// The point function of both modes.
int SundryCalcFixed(int index, const engine::CalcFixedRecord& request);

}  // namespace sundry
