#include "plugins/sundry/SundryFloat.h"

namespace sundry {
namespace {

struct Point {
  double x, y;
};

// (z - 1)c when `minusOne`, else (z + 1)c; a NaN test lands on the second.
[[gnu::always_inline]] inline Point ShiftTimes(bool minusOne, Point z, Point c) {
  if (minusOne) return {(z.x * c.x - c.x) - z.y * c.y, (z.y * c.x - c.y) + c.y * z.x};
  return {(c.x + z.x * c.x) - z.y * c.y, (c.y + z.y * c.x) + c.y * z.x};
}

struct Barnsley1 {
  [[gnu::always_inline]] Point operator()(Point z, Point c) const {
    return ShiftTimes(z.x >= 0, z, c);
  }
};

struct Barnsley2 {
  [[gnu::always_inline]] Point operator()(Point z, Point c) const {
    const double s = z.y * c.x + c.y * z.x;
    return ShiftTimes(s >= 0, z, c);
  }
};

struct Barnsley3 {
  [[gnu::always_inline]] Point operator()(Point z, Point c) const {
    const double t = (z.x * z.x - z.y * z.y) - 1;
    const double u = (z.y * z.x) * 2;
    if (z.x > 0) return {t, u};
    return {t + z.x * c.x, c.y * z.x + u};
  }
};

// The test before every step; eight steps unrolled while eight remain, which
// changes nothing in the count or the final point. The steps left are counted
// as maxIterations - n, which cannot overflow for any limit since n only runs
// from 0 up to a positive limit.
template <class Step>
int Iterate(Step step, int maxIterations, Point& z, Point c, double bailout) {
  int n = 0;
  while (maxIterations - n >= 8) {
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) {
      if (!(z.x * z.x + z.y * z.y < bailout)) return n;
      z = step(z, c);
      ++n;
    }
  }
  while (n < maxIterations && z.x * z.x + z.y * z.y < bailout) {
    z = step(z, c);
    ++n;
  }
  return n;
}

}  // namespace

int SundryIterateFloat(int index, int maxIterations, double& x, double& y, double cx, double cy,
                       double bailout) {
  Point z{x, y};
  const Point c{cx, cy};
  int count = 0;
  switch (index) {
    case 0:
      count = Iterate(Barnsley1{}, maxIterations, z, c, bailout);
      break;
    case 1:
      count = Iterate(Barnsley2{}, maxIterations, z, c, bailout);
      break;
    case 2:
      count = Iterate(Barnsley3{}, maxIterations, z, c, bailout);
      break;
    default:
      return 0;
  }
  x = z.x;
  y = z.y;
  return count;
}

int CountFloat(int index, engine::CalcFloatRecord& request) {
  return SundryIterateFloat(index, request.maxIterations, request.x, request.y, request.seedX,
                            request.seedY, request.bailout);
}

}  // namespace sundry
