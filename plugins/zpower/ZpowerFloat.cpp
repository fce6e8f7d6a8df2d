/*
 * Counts the steps an orbit of z <- z^N + c takes before |z|^2 exceeds the bailout, up to a limit.
 * CountPointFloat tries a geometric shortcut, then passes the record to CountJuliaFloat and on to
 * FloatDispatch, where KernelPower decides between a compile-time integer power, a real power and
 * a complex power. Each becomes a small step object holding c, driven by one of two loops:
 * ExactLoop when the final z is wanted or the power is complex, FastLoop when the count alone
 * matters. Both loops cut the work short when z repeats exactly.
 */
#include "plugins/zpower/ZpowerFloat.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "plugins/zpower/ZpowerSettings.h"

namespace zpower {
namespace {

// Never refreshed again once a cycle has been found.
constexpr std::int64_t kNeverRefresh = 2147483647;

[[gnu::always_inline]] inline double SumOfSquares(Complex z) {
  return z.x * z.x + z.y * z.y;
}

// Written so that a NaN sum gives false: an orbit that has turned into NaN counts as outside,
// which a test for sum > bailout would miss.
[[gnu::always_inline]] inline bool IsInside(Complex z, double bailout) {
  return bailout >= SumOfSquares(z);
}

[[gnu::always_inline]] inline bool Equal(Complex a, Complex b) {
  return a.x == b.x && a.y == b.y;
}

[[gnu::always_inline]] inline Complex Product(Complex w, Complex v) {
  return {w.x * v.x - w.y * v.y, w.x * v.y + w.y * v.x};
}

[[gnu::always_inline]] inline Complex Plus(Complex c, Complex w) {
  return {c.x + w.x, c.y + w.y};
}

// For z = 1 + 2i the powers 2, 3 and 4 give -3 + 4i, -11 - 2i and -7 - 24i. Regrouping the
// products could change the rounding.
template <int n>
[[gnu::always_inline]] inline Complex ComplexPowerInt(Complex z) {
  const double x = z.x, y = z.y;
  if constexpr (n == 2) {
    return {x * x - y * y, (x * y) * 2};
  } else if constexpr (n == 3) {
    return {x * (x * x) - (x * 3) * (y * y), ((x * x) * 3) * y - y * (y * y)};
  } else {
    static_assert(n == 4);
    const double s = x * x - y * y, t = (x * y) + (x * y);
    return {s * s - t * t, (s * t) * 2};
  }
}

// Works in polar form: the modulus is raised to n and the angle multiplied by n. For z = 4i and n
// = 2.5 the modulus becomes 32 and the angle 225 degrees, about -22.6 - 22.6i.
Complex ComplexPowerReal(Complex z, double n) {
  const double r = std::sqrt(z.x * z.x + z.y * z.y);
  const double phi = std::atan2(z.y, z.x) * n;
  double m;
  if (r != 0.0) {
    m = std::exp(std::log(r) * n);
  } else {
    // Zero has no finite logarithm. A negative exponent gives 1e300, whose square overflows to
    // infinity, so the next inside test ends the orbit for a finite bailout; n = 0 gives 0.
    m = n < 0 ? 1e300 : 0.0;
  }
  return {std::cos(phi) * m, std::sin(phi) * m};
}

// Larger powers are built from smaller ones: 6 is the cube of the square, 9 the cube of the cube,
// 10 is s^4 * s with s = z^2. Another factoring could round differently and change counts near the
// boundary.
template <int p>
[[gnu::always_inline]] inline Complex PowerStep(Complex z, Complex c) {
  if constexpr (p == 2) {
    return Plus(c, ComplexPowerInt<2>(z));
  } else if constexpr (p == 3) {
    const double x = z.x, y = z.y;
    return {c.x + ((x * x) * x - (x * 3) * (y * y)), c.y + (((x * x) * 3) * y - (y * y) * y)};
  } else if constexpr (p == 4) {
    return Plus(c, ComplexPowerInt<4>(z));
  } else if constexpr (p == 5) {
    return Plus(c, Product(ComplexPowerInt<4>(z), z));
  } else if constexpr (p == 6) {
    return Plus(c, ComplexPowerInt<3>(ComplexPowerInt<2>(z)));
  } else if constexpr (p == 7) {
    return Plus(c, Product(ComplexPowerInt<3>(ComplexPowerInt<2>(z)), z));
  } else if constexpr (p == 8) {
    return Plus(c, ComplexPowerInt<2>(ComplexPowerInt<4>(z)));
  } else if constexpr (p == 9) {
    return Plus(c, ComplexPowerInt<3>(ComplexPowerInt<3>(z)));
  } else {
    static_assert(p == 10);
    const Complex s = ComplexPowerInt<2>(z);
    return Plus(c, Product(ComplexPowerInt<4>(s), s));
  }
}

struct IntegerStep {
  template <int p>
  struct Of {
    Complex c;
    [[gnu::always_inline]] Complex operator()(Complex z) const { return PowerStep<p>(z, c); }
  };
};

struct RealStep {
  Complex c;
  double n;
  Complex operator()(Complex z) const { return Plus(c, ComplexPowerReal(z, n)); }
};

struct ComplexStep {
  Complex c;
  double a, b;
  Complex operator()(Complex z) const {
    // The same sum the inside test formed; on the unit circle the angle is
    // taken as 0 as well, so |z| = 1 powers to 1 for every exponent.
    const double l = std::log(z.x * z.x + z.y * z.y) * 0.5;
    const double theta = l == 0.0 ? 0.0 : std::atan2(z.y, z.x);
    // With log z = l + i * theta, (a + bi) * log z has the imaginary part phi, and m is the
    // exponential of its real part. For a = 2, b = 0, z = 2i: phi = pi and m = 4, so the power is
    // -4.
    const double phi = a * theta + b * l;
    const double m = std::exp(a * l - b * theta);
    return {std::cos(phi) * m + c.x, c.y + std::sin(phi) * m};
  }
};

// The exact loop: the inside test before every step; the orbit is compared
// with a saved point after every third step, the saved point refreshed after
// 1, 2, 4, ... comparisons. A match means the orbit repeats for ever, so the
// count is moved on toward the limit.
template <class Step>
int ExactLoop(const Step& step, Complex z, double bailout, int maxIterations, Complex& finalZ) {
  Complex saved = z;
  // k counts the comparisons since saved was replaced. As the window doubles, saved is renewed
  // after steps 3, 9, 21 and so on, which lets longer cycles show.
  std::int64_t window = 1, k = 0, i = 0;
  const std::int64_t limit = maxIterations;
  int t = 3;
  while (i < limit) {
    if (!IsInside(z, bailout)) break;
    --t;
    z = step(z);
    if (t == 0) {
      if (Equal(z, saved)) {
        // The largest i + q(k + 1) below the limit, as repeated moves reach it.
        if (i + (k + 1) < limit) i += ((limit - 1 - i) / (k + 1)) * (k + 1);
        // With limit 1000 and a match at i = 2, k = 0, the move sets i to 999 and the increment
        // below ends the loop at 1000. Otherwise the few steps left over still run.
        window = kNeverRefresh;
      }
      ++k;
      t = 3;
      if (k == window) {
        saved = z;
        k = 0;
        window *= 2;
      }
    }
    ++i;
  }
  finalZ = z;
  return int(i);
}

// The fast loop: eight steps back to back, escape and cycle tests at block
// ends only, against the point at the start of windows of 8, 16, 32, ...
// steps. A block that ends outside is redone step by step.
template <class Step>
int FastLoop(const Step& step, Complex z, double bailout, int maxIterations) {
  if (SumOfSquares(z) > bailout) return 0;
  const std::int64_t limit = maxIterations;
  std::int64_t n = 0, window = 8;
  // The strict comparison leaves at least one step to the closing loop. With limit 100 the windows
  // end at 8, 24 and 56, the next is cut at 96, and the last 4 steps run singly.
  while (n + 8 < limit) {
    const Complex saved = z;
    std::int64_t j = 0;
    bool left = false;
    while (n + j + 8 < limit && j + 8 <= window) {
      const Complex backup = z;
#pragma GCC unroll 8
      for (int s = 0; s < 8; ++s) z = step(z);
      // NaN needs its own test because it makes the size comparison false. Going back to backup
      // lets the closing loop find which of the eight steps escaped.
      if (std::isnan(z.x) || std::isnan(z.y) || SumOfSquares(z) > bailout) {
        z = backup;
        left = true;
        break;
      }
      if (Equal(z, saved)) return maxIterations;
      j += 8;
    }
    n += j;
    if (left) break;
    window *= 2;
  }
  while (n < limit) {
    if (!IsInside(z, bailout)) break;
    z = step(z);
    ++n;
  }
  return int(n);
}

template <class Step>
int RunKernel(const Step& step, Complex z, double bailout, int maxIterations, Complex* finalZ) {
  if (finalZ != nullptr) return ExactLoop(step, z, bailout, maxIterations, *finalZ);
  return FastLoop(step, z, bailout, maxIterations);
}

template <int p>
int IntegerKernel(Complex z, Complex c, double bailout, int maxIterations, Complex* finalZ) {
  return RunKernel(typename IntegerStep::template Of<p>{c}, z, bailout, maxIterations, finalZ);
}

using IntegerKernelFn = int (*)(Complex, Complex, double, int, Complex*);
// Slot p holds the kernel of power p.
constexpr IntegerKernelFn kIntegerKernels[11] = {
    nullptr,          nullptr,          IntegerKernel<2>, IntegerKernel<3>,
    IntegerKernel<4>, IntegerKernel<5>, IntegerKernel<6>, IntegerKernel<7>,
    IntegerKernel<8>, IntegerKernel<9>, IntegerKernel<10>};

double Square(double v) {
  return v * v;
}

}  // namespace

// A point that passes is counted as in the set without an orbit, so widening a region could fill
// pixels that escape. Index 0's first test is an ellipse centred at (0, 0.32) and mirrored below
// the axis, with half-axes 0.52 and 0.435: 0.52^2 = 0.2704 and 0.52 / 0.435 = 1.1954. NaN fails
// every test.
bool InsideByShortcut(int index, double x, double y) {
  const double ax = std::fabs(x), ay = std::fabs(y);
  switch (index) {
    case 0:
      return x * x + Square((ay - 0.32) * 1.1954022988505748) < 0.27040000000000003 ||
             x * x + Square((ay - 0.938) * 1.3541666666666667) < 0.038025;
    case 1:
      return x * x + Square(y * 0.9354838709677419) < 0.189225 ||
             Square(x - 0.165) + Square(ay - 0.306) < 0.16000000000000003 ||
             Square(x + 0.4) + Square(ay * 0.8177777777777777) < 0.135424;
    case 2:
      return x * x + y * y < 0.25 || Square(ax - 0.3) + Square(ay - 0.3) < 0.1369;
    case 3:
    case 4:
      return x * x + y * y < 0.30250000000000005;
    case 5:
      return x * x + y * y < 0.36;
    case 6:
      return x * x + y * y < 0.390625;
    case 7:
      return x * x + y * y < 0.42250000000000004;
    default:
      return false;
  }
}

int KernelPower(int index, const void* settings, double* exponentRe, double* exponentIm) {
  if (index < 0 || index >= kFormulaCount) return 0;
  if (!HasSettings(index)) return index + 3;
  if (settings == nullptr) return 0;
  ZpowerSettings block;
  std::memcpy(&block, settings, sizeof block);
  const double re = block.exponentRe, im = block.exponentIm;
  if (exponentRe != nullptr) *exponentRe = re;
  if (exponentIm != nullptr) *exponentIm = im;
  // Truncating a value outside the 32-bit range would be undefined; such a
  // value never equals its truncation anyway.
  if (im == 0.0 && re > -2147483649.0 && re < 2147483648.0) {
    const std::int32_t whole = std::int32_t(re);
    if (re == double(whole) && whole >= 2 && whole <= 10) return whole;
  }
  // Index 9 can reach the integer kernels too: 3 + 0i gives 3, while 2.5, 1 and 11 with no
  // imaginary part give 1. A NaN imaginary part picks the complex kernel.
  return im == 0.0 ? 1 : -1;
}

int FloatDispatch(int index, int maxIterations, Complex z, Complex c, double bailout,
                  const void* settings, Complex* finalZ) {
  double re = 0.0, im = 0.0;
  const int p = KernelPower(index, settings, &re, &im);
  if (p == 0) return 0;
  if (p >= 2) return kIntegerKernels[p](z, c, bailout, maxIterations, finalZ);
  if (p == 1) return RunKernel(RealStep{c, re}, z, bailout, maxIterations, finalZ);
  // The complex kernel always runs the exact loop and always delivers z.
  Complex ignored;
  return ExactLoop(ComplexStep{c, re, im}, z, bailout, maxIterations,
                   finalZ != nullptr ? *finalZ : ignored);
}

int CountJuliaFloat(int index, engine::CalcFloatRecord& request) {
  // Starting from the record's own point lets the write-back below run in every case: without
  // delivery x and y come back unchanged.
  Complex finalZ{request.x, request.y};
  const bool complexKernel = KernelPower(index, request.settings, nullptr, nullptr) == -1;
  const bool deliver = request.wantFinalZ != 0 || complexKernel;
  const int count = FloatDispatch(index, request.maxIterations, {request.x, request.y},
                                  {request.seedX, request.seedY}, request.bailout, request.settings,
                                  deliver ? &finalZ : nullptr);
  request.x = finalZ.x;
  request.y = finalZ.y;
  return count;
}

int CountPointFloat(int index, engine::CalcFloatRecord& request) {
  // The shortcut has no orbit to take a final z from. Below a bailout of 4, which is radius 2,
  // even an orbit that never diverges may cross the limit, so the loop has to decide.
  if (request.wantFinalZ == 0 && request.bailout >= 4.0 &&
      InsideByShortcut(index, request.x, request.y)) {
    return request.maxIterations;
  }
  return CountJuliaFloat(index, request);
}

}  // namespace zpower
