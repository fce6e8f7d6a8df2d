/*
 * Iterates the map in doubles on local copies of z and writes the last point back, escaped or not.
 */
#include "plugins/veiled/VeiledFloat.h"

#include <cmath>

namespace veiled {

int VeiledIterateFloat(int maxIterations, double& x, double& y, double cx, double cy,
                       double bailout) {
  int remaining = maxIterations;
  double zx = x, zy = y;
  while (remaining > 0 && zy * zy + zx * zx < bailout) {
    const double s = (zx * 2) * zy;
    const double h = std::sin(s);
    // Taken before zy changes, since it needs the old y; a NaN in z fails the loop test and ends
    // the count.
    const double nx = (zx * zx - zy * zy) + cx;
    zy = (1 - h) * s + cy;
    zx = nx;
    --remaining;
  }
  x = zx;
  y = zy;
  return maxIterations - remaining;
}

int CountFloat(engine::CalcFloatRecord& request) {
  return VeiledIterateFloat(request.maxIterations, request.x, request.y, request.seedX,
                            request.seedY, request.bailout);
}

}  // namespace veiled
