// Veiled's map in FixedNumber arithmetic, the sine by its Taylor series, at
// the word count the request's bits call for.
#pragma once

#include "engine/FixedNumber.h"
#include "engine/PluginInterface.h"

namespace veiled {

using engine::FixedNumber;
using engine::FixedPair;

// Steps taken from z with the constant c while x^2 + y^2 < bailout, at most
// maxIterations.
int VeiledIterateFixed(int maxIterations, const FixedPair& z, const FixedPair& c,
                       const FixedNumber& bailout);

// The point function of both modes.
int VeiledCalcFixed(const engine::CalcFixedRecord& request);

}  // namespace veiled
