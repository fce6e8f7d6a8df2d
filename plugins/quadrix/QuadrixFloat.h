// Quadrix's map in doubles, in the operation order that fixes every last bit.
#pragma once

#include "engine/PluginInterface.h"
#include "plugins/quadrix/QuadrixSettings.h"

namespace quadrix {

// One step of the map from (x, y); both parts from the old point, sums left
// to right.
inline void QuadrixStep(const double* k, double& x, double& y) {
  const double nx = ((k[2] * x + k[1] + k[3] * y) * x + k[0]) + (k[5] * y + k[4]) * y;
  const double ny = ((k[8] * x + k[7] + k[9] * y) * x + k[6]) + (k[11] * y + k[10]) * y;
  x = nx;
  y = ny;
}

// Steps taken from (x, y) while x^2 + y^2 < bailout, at most maxIterations;
// (x, y) ends as the last point reached.
int QuadrixIterateFloat(double& x, double& y, double bailout, int maxIterations,
                        const QuadrixSettings& settings);

// The point function: the count, and the final point written into the request.
int QuadrixCalcFloat(engine::CalcFloatRecord& request);

}  // namespace quadrix
