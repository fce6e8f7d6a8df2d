// The double-precision point functions of Mandelbrot.so: the in-set shortcuts,
// the unrolled loop against a plain one, and counts against MPFR and against
// the fixed-point path.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "FixedRequest.h"
#include "MandelbrotPlugin.h"
#include "MpfrOrbit.h"
#include "plugins/mandelbrot/MandelbrotFloat.h"

namespace {

using mandelbrot::InsideByShortcut;

engine::CalcFloatRecord PointRequest(double x, double y, int maxIterations, double bailout = 4.0,
                                     int wantFinalZ = 0) {
  engine::CalcFloatRecord request;
  request.mode = 0;
  request.wantFinalZ = wantFinalZ;
  request.bailout = bailout;
  request.maxIterations = maxIterations;
  request.precisionBits = 30;
  request.x = request.seedX = x;
  request.y = request.seedY = y;
  return request;
}

engine::CalcFloatRecord JuliaRequest(double x, double y, double seedX, double seedY,
                                     int maxIterations, int wantFinalZ = 0) {
  engine::CalcFloatRecord request = PointRequest(x, y, maxIterations, 4.0, wantFinalZ);
  request.mode = 1;
  request.seedX = seedX;
  request.seedY = seedY;
  return request;
}

int PointCount(engine::CalcFloatRecord request) {
  return Mandelbrot().calcPointFloat(0, &request);
}

// The plain loop: test before every step, squares reused, no blocks.
int PlainLoop(double& zx, double& zy, double cx, double cy, double bailout, int maxIterations) {
  double x2 = zx * zx, y2 = zy * zy;
  int k = 0;
  while (k < maxIterations && bailout > x2 + y2) {
    zy = (zy * zx) * 2 + cy;
    zx = (x2 - y2) + cx;
    x2 = zx * zx;
    y2 = zy * zy;
    ++k;
  }
  return k;
}

TEST(MandelbrotFloat, ShortcutRegions) {
  struct Case {
    double x, y;
    bool inside;
  };
  const Case cases[] = {
      {-2.0, 0.0, true},          {0.2, 0.0, true},          {0.25, 0.0, false},
      {0.0, 0.0, true},           {-1.3, 0.0, true},         {-1.0, -0.0, true},
      {-1.0, 0.2, true},          {-1.3, 0.01, false},       {-1.26, 0.0001, false},
      {-0.1226, 0.7449, true},    {-0.1226, -0.7449, true},  {0.0, 0.1, true},
      {-0.5, 0.5, true},          {0.2, 0.4, true},          {0.3, 0.0, false},
      {-0.75, 0.1, false},        {0.3752, 0.01, false},     {-0.1, 0.86, false},
      {std::nan(""), 0.0, false}, {0.0, std::nan(""), false}};
  for (const Case& c : cases) {
    EXPECT_EQ(InsideByShortcut(c.x, c.y, 4.0), c.inside) << c.x << " + " << c.y << "i";
    EXPECT_FALSE(InsideByShortcut(c.x, c.y, 3.99)) << c.x << " + " << c.y << "i";
    EXPECT_FALSE(InsideByShortcut(c.x, c.y, std::nan(""))) << c.x << " + " << c.y << "i";
  }
  EXPECT_TRUE(InsideByShortcut(0.0, 0.1, 1e9));
}

TEST(MandelbrotFloat, PointCounts) {
  const int m = 1000;
  EXPECT_EQ(PointCount(PointRequest(-2.0, 0.0, m)), m);  // the segment says inside
  EXPECT_EQ(PointCount(PointRequest(-2.0, 0.0, m, 3.99)), 0);
  EXPECT_EQ(PointCount(PointRequest(-1.3, 0.01, m)), m);  // iterated: a period-4 bulb
  EXPECT_EQ(PointCount(PointRequest(3.0, 0.0, m)), 0);
  EXPECT_EQ(PointCount(PointRequest(std::nan(""), 0.0, m)), 0);
  EXPECT_EQ(PointCount(PointRequest(0.0, std::numeric_limits<double>::infinity(), m)), 0);
  EXPECT_EQ(PointCount(PointRequest(0.5, 0.0, m)), 4);
  EXPECT_EQ(PointCount(PointRequest(0.25, 0.0, m)), m);
  for (int limit : {0, -1, std::numeric_limits<int>::min()}) {
    EXPECT_EQ(PointCount(PointRequest(0.0, 0.1, limit)), 0);  // a shortcut point
    EXPECT_EQ(PointCount(PointRequest(0.5, 0.5, limit)), 0);  // an iterated one
    EXPECT_EQ(PointCount(PointRequest(0.0, 0.1, limit, 4.0, 1)), 0);
  }
}

TEST(MandelbrotFloat, FinalZIsWrittenBackOnlyWhenAsked) {
  engine::CalcFloatRecord request = PointRequest(0.0, 0.0, 100, 4.0, 1);
  EXPECT_EQ(Mandelbrot().calcPointFloat(0, &request), 100);  // no shortcut, the full loop
  EXPECT_EQ(request.x, 0.0);
  EXPECT_EQ(request.y, 0.0);
  request = PointRequest(3.0, 0.0, 100, 4.0, 1);
  EXPECT_EQ(Mandelbrot().calcPointFloat(0, &request), 0);
  EXPECT_EQ(request.x, 3.0);
  request = PointRequest(0.5, 0.5, 100, 4.0, 1);
  double zx = 0.5, zy = 0.5;
  EXPECT_EQ(Mandelbrot().calcPointFloat(0, &request), PlainLoop(zx, zy, 0.5, 0.5, 4.0, 100));
  EXPECT_EQ(request.x, zx);
  EXPECT_EQ(request.y, zy);
  request = PointRequest(0.5, 0.5, 100);
  Mandelbrot().calcPointFloat(0, &request);
  EXPECT_EQ(request.x, 0.5);
  EXPECT_EQ(request.y, 0.5);
}

TEST(MandelbrotFloat, JuliaCounts) {
  const int m = 1000;
  engine::CalcFloatRecord inside = JuliaRequest(0.5, 0.5, 0.0, 0.0, m);
  EXPECT_EQ(Mandelbrot().calcJuliaFloat(0, &inside), m);
  engine::CalcFloatRecord outside = JuliaRequest(1.5, 0.0, 0.0, 0.0, m);
  EXPECT_EQ(Mandelbrot().calcJuliaFloat(0, &outside), 1);
  // No shortcuts: c = -2 from 0 reaches |z|^2 = 4 at once.
  engine::CalcFloatRecord tip = JuliaRequest(0.0, 0.0, -2.0, 0.0, m);
  EXPECT_EQ(Mandelbrot().calcJuliaFloat(0, &tip), 1);
  engine::CalcFloatRecord limitZero = JuliaRequest(0.0, 0.0, 0.0, 0.0, 0);
  EXPECT_EQ(Mandelbrot().calcJuliaFloat(0, &limitZero), 0);
}

// The blocks of eight steps give the plain loop's count and final point, bit
// for bit, around every block boundary.
TEST(MandelbrotFloat, UnrolledLoopEqualsThePlainLoop) {
  const double points[][4] = {{0.3, 0.0, 0.3, 0.0},       {-0.75, 0.1, -0.75, 0.1},
                              {0.26, 0.001, 0.26, 0.001}, {-1.77, 0.02, -1.77, 0.02},
                              {0.1, 0.2, -0.8, 0.156},    {0.0, 0.0, 0.0, 1.0}};
  for (const auto& p : points) {
    for (int limit = 1; limit <= 40; ++limit) {
      for (int mode = 0; mode < 2; ++mode) {
        double zx = p[0], zy = p[1];
        const double cx = mode == 0 ? p[0] : p[2], cy = mode == 0 ? p[1] : p[3];
        const int expected = PlainLoop(zx, zy, cx, cy, 4.0, limit);
        engine::CalcFloatRecord request = mode == 0
                                              ? PointRequest(p[0], p[1], limit, 4.0, 1)
                                              : JuliaRequest(p[0], p[1], p[2], p[3], limit, 1);
        const int count = mode == 0 ? Mandelbrot().calcPointFloat(0, &request)
                                    : Mandelbrot().calcJuliaFloat(0, &request);
        ASSERT_EQ(count, expected) << p[0] << " " << p[1] << " limit " << limit;
        ASSERT_EQ(request.x, zx) << p[0] << " " << p[1] << " limit " << limit;
        ASSERT_EQ(request.y, zy) << p[0] << " " << p[1] << " limit " << limit;
        request.wantFinalZ = 0;
        request.x = p[0];
        request.y = p[1];
        ASSERT_EQ(mode == 0 ? Mandelbrot().calcPointFloat(0, &request)
                            : Mandelbrot().calcJuliaFloat(0, &request),
                  InsideByShortcut(p[0], p[1], 4.0) && mode == 0 ? limit : expected);
      }
    }
  }
}

// Over the whole set: a point answered by a shortcut never escapes by plain
// iteration (c = -2 excepted, which the real segment counts as inside), and
// every other point gets the plain count.
TEST(MandelbrotFloat, ShortcutsNeverChangeACount) {
  const int m = 2000;
  for (int row = 0; row <= 240; ++row) {
    for (int column = 0; column <= 320; ++column) {
      const double x = -2.25 + column * (3.0 / 320), y = -1.2 + row * (2.4 / 240);
      const int withShortcuts = PointCount(PointRequest(x, y, m));
      const int plain = PointCount(PointRequest(x, y, m, 4.0, 1));
      if (x == -2.0 && y == 0.0) {
        EXPECT_EQ(withShortcuts, m);
        EXPECT_EQ(plain, 0);
      } else {
        ASSERT_EQ(withShortcuts, plain) << x << " + " << y << "i";
      }
    }
  }
}

// Mirrored pixels give equal counts (point mode: about the real axis; Julia
// mode: through the origin).
TEST(MandelbrotFloat, CountsAreSymmetric) {
  for (int row = 1; row <= 40; ++row) {
    for (int column = 0; column <= 60; ++column) {
      const double x = -2.0 + column * 0.05, y = row * 0.03;
      ASSERT_EQ(PointCount(PointRequest(x, y, 500)), PointCount(PointRequest(x, -y, 500)));
      engine::CalcFloatRecord a = JuliaRequest(x, y, -0.8, 0.156, 500),
                              b = JuliaRequest(-x, -y, -0.8, 0.156, 500);
      ASSERT_EQ(Mandelbrot().calcJuliaFloat(0, &a), Mandelbrot().calcJuliaFloat(0, &b));
    }
  }
}

// On a view of the whole set the double path and the fixed path at 50 bits
// (two words) both give MPFR's count wherever rounding cannot have changed it.
TEST(MandelbrotFloat, DoubleAndFixedCountsAreTrue) {
  const int m = 200;
  int compared = 0;
  for (int row = 0; row < 30; ++row) {
    for (int column = 0; column < 40; ++column) {
      const double x = -2.2 + column * (3.0 / 40) + 0.01, y = -1.2 + row * (2.4 / 30) + 0.013;
      const int truth = truth::CertainEscapeCount(x, y, x, y, m, 113, -40);
      if (truth < 0) continue;
      ++compared;
      ASSERT_EQ(PointCount(PointRequest(x, y, m)), truth) << x << " + " << y << "i";
      FixedRequest fixed(50, x, y, m);
      ASSERT_EQ(Mandelbrot().calcPointFixed(0, &fixed.record()), truth) << x << " + " << y << "i";
    }
  }
  EXPECT_GT(compared, 1000);
}

}  // namespace
