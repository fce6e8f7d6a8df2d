/*
 * Iterates the map in doubles on local copies of the point and coefficients, and writes the last
 * point back to the caller even when no step was taken.
 */
#include "plugins/quadrix/QuadrixFloat.h"

#include <cstring>

namespace quadrix {

int QuadrixIterateFloat(double& x, double& y, double bailout, int maxIterations,
                        const QuadrixSettings& settings) {
  double k[kCoefficientCount];
  std::memcpy(k, settings.coefficient, sizeof k);
  double zx = x, zy = y;
  int n = 0;
  for (; n < maxIterations; ++n) {
    // Negated so that a NaN sum also ends the loop.
    if (!(zx * zx + zy * zy < bailout)) break;
    QuadrixStep(k, zx, zy);
  }
  x = zx;
  y = zy;
  return n;
}

int QuadrixCalcFloat(engine::CalcFloatRecord& request) {
  if (request.settings == nullptr) return 0;
  QuadrixSettings settings;
  std::memcpy(&settings, request.settings, sizeof settings);
  return QuadrixIterateFloat(request.x, request.y, request.bailout, request.maxIterations,
                             settings);
}

}  // namespace quadrix
