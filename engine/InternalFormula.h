// The built-in classic formula that stands in when no plug-in loads: z = z² + c
// from z = c in doubles, with the signature of a plug-in's CalcPointFloat.
#pragma once

#include "engine/PluginInterface.h"

namespace engine {

// Reads only bailout, maxIterations, x and y. Returns the number of steps
// taken while bailout > |z|² held, at most maxIterations (which means inside):
// 0 when c itself lies outside.
int InternalCalcPointFloat(int index, CalcFloatRecord* request);

// The same iteration without unrolling; the unrolled form equals it.
int InternalCalcPointFloatPlain(const CalcFloatRecord& request);

}  // namespace engine
