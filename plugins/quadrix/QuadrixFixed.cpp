#include "plugins/quadrix/QuadrixFixed.h"

#include <cstring>

#include "plugins/shell/FixedNumberExtensions.h"
#include "plugins/shell/PluginFixedRequest.h"

namespace quadrix {
namespace {

using pluginshell::Times;

// The coefficient as the fixed path applies it: q / 10 for the factors of x
// and y, the double's image for the constant terms.
struct FixedCoefficient {
  int tenths;
  FixedNumber value;
};

// sum += u * q / 10, the product exact, the quotient truncated toward zero.
void AddTenths(FixedNumber& sum, const FixedNumber& u, int q) {
  FixedNumber t = pluginshell::WrappingTimesInt(u, q);
  t.DivideInt(10);
  sum.Add(t);
}

// constant + x * (linear + x q_x / 10 + y q_y / 10) + y * (linearY + y q_yy / 10):
// one new coordinate, from the six coefficients starting at k.
void NewCoordinate(FixedNumber& out, const FixedCoefficient* k, const FixedNumber& x,
                   const FixedNumber& y) {
  FixedNumber u;
  u.CopyFrom(k[1].value);
  AddTenths(u, x, k[2].tenths);
  AddTenths(u, y, k[3].tenths);
  FixedNumber w;
  w.CopyFrom(k[4].value);
  AddTenths(w, y, k[5].tenths);
  const FixedNumber p = Times(y, w);
  out.CopyFrom(k[0].value);
  out.Add(Times(x, u));
  out.Add(p);
}

}  // namespace

int QuadrixIterateFixed(const FixedNumber& startX, const FixedNumber& startY,
                        const FixedNumber& bailout, int maxIterations,
                        const QuadrixSettings& settings) {
  if (maxIterations < 1) return 0;
  const int n = startX.count;
  FixedCoefficient k[kCoefficientCount];
  for (int i = 0; i < kCoefficientCount; ++i) {
    const double v = settings.coefficient[i];
    k[i].tenths = CoefficientTenths(v);
    k[i].value.count = n;
    k[i].value.FromDouble(v);
  }
  FixedNumber x, y, nx, ny, s;
  x.CopyFrom(startX);
  y.CopyFrom(startY);
  FixedNumber x2 = Times(x, x), y2 = Times(y, y);
  int step = 0;
  for (; step < maxIterations; ++step) {
    s.CopyFrom(x2);
    s.Add(y2);
    if (!s.IsLess(bailout)) break;
    NewCoordinate(nx, k, x, y);
    NewCoordinate(ny, k + 6, x, y);
    x.CopyFrom(nx);
    y.CopyFrom(ny);
    x2 = Times(x, x);
    y2 = Times(y, y);
  }
  return step;
}

int QuadrixCalcFixed(const engine::CalcFixedRecord& request) {
  if (request.settings == nullptr || request.maxIterations < 1) return 0;
  QuadrixSettings settings;
  std::memcpy(&settings, request.settings, sizeof settings);
  const int n = pluginshell::FixedWordCount(request.precisionBits);
  FixedNumber x, y, bailout;
  pluginshell::LoadHostNumber(x, request.x, request.byteLength, n);
  pluginshell::LoadHostNumber(y, request.y, request.byteLength, n);
  bailout.count = n;
  bailout.FromDouble(request.bailout);
  return QuadrixIterateFixed(x, y, bailout, request.maxIterations, settings);
}

}  // namespace quadrix
