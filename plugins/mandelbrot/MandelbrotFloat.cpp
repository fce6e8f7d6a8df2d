#include "plugins/mandelbrot/MandelbrotFloat.h"

#include <cmath>

namespace mandelbrot {
namespace {

// Iterates z = (zx, zy) in place and leaves it at the final point: the one that
// failed the test, or the one after the last step. The squares of the current
// point serve both the test and the next step; the operation order is part of
// the result. Blocks of eight steps while eight remain, then step by step.
[[gnu::always_inline]] inline int Iterate(double& zxInOut, double& zyInOut, double cx, double cy,
                                          double bailout, int maxIterations) {
  if (maxIterations <= 0) return 0;
  double zx = zxInOut, zy = zyInOut;
  double x2 = zx * zx, y2 = zy * zy;
  int k = 0;
  const auto step = [&]() __attribute__((always_inline)) {
    zy = (zy * zx) * 2 + cy;
    zx = (x2 - y2) + cx;
    x2 = zx * zx;
    y2 = zy * zy;
  };
  while (k < maxIterations - 7) {
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) {
      if (!(bailout > x2 + y2)) goto done;
      step();
      ++k;
    }
  }
  while (k < maxIterations && bailout > x2 + y2) {
    step();
    ++k;
  }
done:
  zxInOut = zx;
  zyInOut = zy;
  return k;
}

int CountWithFinalZ(engine::CalcFloatRecord& request, double cx, double cy) {
  return Iterate(request.x, request.y, cx, cy, request.bailout, request.maxIterations);
}

}  // namespace

int MandelbrotIterateFloat(double zx, double zy, double cx, double cy, double bailout,
                           int maxIterations) {
  return Iterate(zx, zy, cx, cy, bailout, maxIterations);
}

bool InsideByShortcut(double x, double y, double bailout) {
  if (!(bailout >= 4.0)) return false;
  if (y == 0.0 && x >= -2.0 && x < 0.25) return true;
  if (x < -0.75) {
    // The period-2 disc; further left nothing else can hold.
    return x >= -1.25 && (x + 1.0) * (x + 1.0) + y * y < 0.0624999999995;
  }
  const double ay = std::fabs(y);
  if (!(x < 0.3751 && ay < 0.85)) return false;
  if (ay >= 0.64953) {
    return (x + 0.1249) * (x + 0.1249) + (ay - 0.74395) * (ay - 0.74395) < 0.00891136;
  }
  // A bounding circle keeps the transcendental test away from most points.
  if (!((x + 0.1) * (x + 0.1) + y * y < 0.43164900000000006)) return false;
  // Inside the cardioid when w = sqrt(0.25 - c) lies within 1/2 of 0.5; the
  // root is taken through atan2, log and exp, whose last bits decide the edge.
  const double r = std::sqrt((0.25 - x) * (0.25 - x) + y * y);
  const double t = std::atan2(-y, 0.25 - x) * 0.5;
  const double s = r == 0.0 ? 0.0 : std::exp(std::log(r) * 0.5);
  const double wx = s * std::cos(t);
  const double wy = s * std::sin(t);
  return (wx - 0.5) * (wx - 0.5) + wy * wy < 0.249999999999;
}

int CountPointFloat(engine::CalcFloatRecord& request) {
  if (request.maxIterations <= 0) return 0;
  if (request.wantFinalZ != 0) return CountWithFinalZ(request, request.x, request.y);
  if (InsideByShortcut(request.x, request.y, request.bailout)) return request.maxIterations;
  return MandelbrotIterateFloat(request.x, request.y, request.x, request.y, request.bailout,
                                request.maxIterations);
}

int CountJuliaFloat(engine::CalcFloatRecord& request) {
  if (request.maxIterations <= 0) return 0;
  if (request.wantFinalZ != 0) return CountWithFinalZ(request, request.seedX, request.seedY);
  return MandelbrotIterateFloat(request.x, request.y, request.seedX, request.seedY, request.bailout,
                                request.maxIterations);
}

}  // namespace mandelbrot
