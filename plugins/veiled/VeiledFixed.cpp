/*
 * Counts steps of the sine-damped square in fixed point. VeiledCalcFixed loads the request and
 * returns the count alone; the final z stays local to the loop.
 */
#include "plugins/veiled/VeiledFixed.h"

#include "plugins/shell/FixedNumberExtensions.h"
#include "plugins/shell/FixedTranscendentals.h"
#include "plugins/shell/PluginFixedRequest.h"

namespace veiled {

using pluginshell::Times;

int VeiledIterateFixed(int maxIterations, const FixedPair& start, const FixedPair& c,
                       const FixedNumber& bailout) {
  FixedPair z;
  pluginshell::Assign(z, start);
  // At the top of each pass these hold the squares of the current z, so the bailout test and the
  // new x share them. Whatever changes z must refresh both, as the end of the loop does.
  FixedNumber x2 = Times(z.x, z.x), y2 = Times(z.y, z.y);
  int n = 0;
  for (; n < maxIterations; ++n) {
    FixedNumber sum;
    sum.CopyFrom(x2);
    sum.Add(y2);
    if (!sum.IsLess(bailout)) break;
    // s = (2x)y, the doubling exact.
    const FixedNumber s = Times(pluginshell::WrappingTwice(z.x), z.y);
    FixedNumber sine;
    pluginshell::FixedSine(sine, s);
    FixedNumber ny = Times(pluginshell::WrappingOneMinus(sine), s);
    ny.Add(c.y);
    z.x.CopyFrom(x2);
    z.x.Subtract(y2);
    z.x.Add(c.x);
    z.y.CopyFrom(ny);
    x2 = Times(z.x, z.x);
    y2 = Times(z.y, z.y);
  }
  return n;
}

int VeiledCalcFixed(const engine::CalcFixedRecord& request) {
  const int n = pluginshell::FixedWordCount(request.precisionBits);
  pluginshell::FixedRequestValues values;
  pluginshell::LoadFixedRequest(request, n, values);
  return VeiledIterateFixed(request.maxIterations, values.z, values.c, values.bailout);
}

}  // namespace veiled
