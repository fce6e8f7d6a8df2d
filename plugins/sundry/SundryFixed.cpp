/*
 * Counts in fixed point how many steps a point takes before x^2 + y^2 reaches the bailout.
 * SundryCalcFixed loads the request and hands its values to SundryIterateFixed, which steps a
 * private copy of the start, so only the count comes out. Formulas 0 and 1 share one step and
 * differ in its sign test; formula 2 has its own.
 */
#include "plugins/sundry/SundryFixed.h"

#include "plugins/shell/FixedNumberExtensions.h"
#include "plugins/shell/PluginFixedRequest.h"
#include "plugins/sundry/SundryFloat.h"

namespace sundry {
namespace {

using pluginshell::Times;

// The sign bit of the topmost word decides, so zero is not negative and takes the (z - 1)c branch,
// as in the double path.
bool IsNegative(const FixedNumber& v) {
  return std::int64_t(v.words[FixedNumber::kMaxWords - 1]) < 0;
}

// (z - 1)c when `minusOne`, else (z + 1)c, from the four products.
void ShiftTimes(bool minusOne, FixedPair& z, const FixedPair& c, const FixedNumber& xcx,
                const FixedNumber& ycy, const FixedNumber& xcy, const FixedNumber& ycx) {
  z.x.CopyFrom(xcx);
  z.y.CopyFrom(ycx);
  if (minusOne) {
    z.x.Subtract(c.x);
    z.y.Subtract(c.y);
  } else {
    z.x.Add(c.x);
    z.y.Add(c.y);
  }
  z.x.Subtract(ycy);
  z.y.Add(xcy);
}

void BarnsleyShift(int index, FixedPair& z, const FixedPair& c) {
  // All four products are taken first because ShiftTimes overwrites z. With z = (2, 1) and c = (3,
  // 4), (z - 1)c is (6 - 3 - 4, 3 - 4 + 8) = (-1, 7).
  const FixedNumber xcx = Times(z.x, c.x), ycy = Times(z.y, c.y);
  const FixedNumber xcy = Times(z.x, c.y), ycx = Times(z.y, c.x);
  bool plusOne;
  if (index == 0) {
    plusOne = IsNegative(z.x);
  } else {
    FixedNumber s;
    s.CopyFrom(ycx);
    s.Add(xcy);
    plusOne = IsNegative(s);
  }
  ShiftTimes(!plusOne, z, c, xcx, ycy, xcy, ycx);
}

void Barnsley3(FixedPair& z, const FixedPair& c) {
  FixedNumber x2 = Times(z.x, z.x);
  x2.Subtract(Times(z.y, z.y));
  FixedNumber nx = pluginshell::WrappingMinusOne(x2);
  FixedNumber ny = pluginshell::WrappingTwice(Times(z.x, z.y));
  if (z.x.Sign() <= 0) {
    nx.Add(Times(z.x, c.x));
    ny.Add(Times(z.x, c.y));
  }
  z.x.CopyFrom(nx);
  pluginshell::SetY(z, ny);
}

}  // namespace

int SundryIterateFixed(int index, int maxIterations, const FixedPair& start, const FixedPair& c,
                       const FixedNumber& bailout) {
  // BarnsleyShift treats every index but 0 as formula 1, so an index such as 5 must be stopped
  // here.
  if (index < 0 || index >= kFormulaCount) return 0;
  FixedPair z;
  pluginshell::Assign(z, start);
  int n = 0;
  for (; n < maxIterations; ++n) {
    if (!z.SumOfSquares().IsLess(bailout)) break;
    if (index == 2) {
      Barnsley3(z, c);
    } else {
      BarnsleyShift(index, z, c);
    }
  }
  return n;
}

int SundryCalcFixed(int index, const engine::CalcFixedRecord& request) {
  if (index < 0 || index >= kFormulaCount) return 0;
  const int n = pluginshell::FixedWordCount(request.precisionBits);
  pluginshell::FixedRequestValues values;
  pluginshell::LoadFixedRequest(request, n, values);
  return SundryIterateFixed(index, request.maxIterations, values.z, values.c, values.bailout);
}

}  // namespace sundry
