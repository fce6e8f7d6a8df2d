#include "engine/InternalFormula.h"

namespace engine {

namespace {

struct Orbit {
  double x, y, xx, yy;
  const double cx, cy;

  void Step() {
    y = 2.0 * x * y + cy;
    x = xx - yy + cx;
    xx = x * x;
    yy = y * y;
  }
};

}  // namespace

int InternalCalcPointFloat(int /*index*/, CalcFloatRecord* request) {
  const double bailout = request->bailout;
  const int limit = request->maxIterations;
  Orbit z{request->x, request->y, request->x * request->x, request->y * request->y,
          request->x, request->y};
  int k = 0;
  // Eight steps per round while eight remain, each behind the same escape test
  // the plain loop makes, so the count is the plain loop's.
  while (limit - k >= 8) {
    for (int i = 0; i < 8; ++i) {
      if (!(bailout > z.xx + z.yy)) return k;
      z.Step();
      ++k;
    }
  }
  while (k < limit && bailout > z.xx + z.yy) {
    z.Step();
    ++k;
  }
  return k;
}

int InternalCalcPointFloatPlain(const CalcFloatRecord& request) {
  Orbit z{request.x, request.y, request.x * request.x, request.y * request.y, request.x, request.y};
  int k = 0;
  while (k < request.maxIterations && request.bailout > z.xx + z.yy) {
    z.Step();
    ++k;
  }
  return k;
}

}  // namespace engine
