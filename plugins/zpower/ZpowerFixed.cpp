#include "plugins/zpower/ZpowerFixed.h"

#include <cstdint>
#include <cstring>

#include "plugins/shell/FixedNumberExtensions.h"
#include "plugins/shell/FixedTranscendentals.h"
#include "plugins/shell/PluginFixedRequest.h"
#include "plugins/zpower/ZpowerFloat.h"
#include "plugins/zpower/ZpowerSettings.h"

namespace zpower {
namespace {

using engine::fixedarithmetic::Difference;
using engine::fixedarithmetic::Sum;
using pluginshell::Times;
using pluginshell::WrappingTimesInt;
using pluginshell::WrappingTwice;

constexpr std::int64_t kNeverRefresh = 2147483647;

// a + c over a's counts; a c of fewer words is read with zero words below
// (after a zero logarithm a is at 120 words while c keeps the request's count).
FixedPair PlusConstant(const FixedPair& a, const FixedPair& c) {
  FixedPair result;
  result.x.CopyFrom(a.x);
  result.x.Add(c.x);
  result.y.CopyFrom(a.y);
  result.y.Add(c.y);
  return result;
}

bool SameWords(const FixedNumber& a, const FixedNumber& b) {
  // Both sit at the top of their arrays; the words compared are a's.
  const int skip = FixedNumber::kMaxWords - a.count;
  return std::memcmp(a.words + skip, b.words + skip, sizeof(FixedNumber::Word) * a.count) == 0;
}

bool SamePoint(const FixedPair& a, const FixedPair& b) {
  return SameWords(a.x, b.x) && SameWords(a.y, b.y);
}

FixedNumber Zeroed(int count) {
  FixedNumber value;
  std::memset(value.words, 0, sizeof value.words);
  value.count = count;
  return value;
}

FixedPair ZeroedPair(int count) {
  return {Zeroed(count), Zeroed(count)};
}

// The kernel skeleton: the inside test before every step, the cycle test
// after every third step against a saved point refreshed after 1, 2, 4, ...
// comparisons. Without a destination a cycle ends the count at once.
template <class Step>
int FixedKernel(const Step& step, const FixedPair& start, const FixedNumber& bailout,
                int maxIterations, FixedPair* finalZ) {
  // Zeroed, so that comparing words of a number at a larger count than the
  // saved one reads defined words.
  FixedPair z = ZeroedPair(start.x.count);
  pluginshell::Assign(z, start);
  FixedPair saved = ZeroedPair(start.x.count);
  pluginshell::Assign(saved, z);
  const std::int64_t limit = maxIterations;
  std::int64_t window = 1, k = 0, i = 0;
  int t = 3;
  if (limit > 0) {
    for (;;) {
      if (bailout.IsLess(z.SumOfSquares())) break;
      // Only the used words move, not the whole arrays.
      pluginshell::Assign(z, step(z));
      if (--t == 0) {
        if (SamePoint(z, saved)) {
          if (finalZ == nullptr) return maxIterations;
          if (i + (k + 1) < limit) i += ((limit - 1 - i) / (k + 1)) * (k + 1);
          window = kNeverRefresh;
        }
        ++k;
        t = 3;
        if (k == window) {
          pluginshell::Assign(saved, z);
          k = 0;
          window *= 2;
        }
      }
      if (++i >= limit) break;
    }
  }
  if (finalZ != nullptr) pluginshell::Assign(*finalZ, z);
  return int(i);
}

struct IntegerStep {
  const FixedPair& c;
  int p;
  FixedPair operator()(const FixedPair& z) const { return PlusConstant(PowerInt(z, p), c); }
};

struct RealStep {
  const FixedPair& c;
  double n;
  FixedPair operator()(const FixedPair& z) const { return PlusConstant(PowerReal(z, n), c); }
};

struct ComplexStep {
  const FixedPair& c;
  double re, im;
  FixedPair operator()(const FixedPair& z) const { return ComplexPowerStep(re, im, z, c); }
};

FixedPair Square(const FixedPair& z) {
  const FixedNumber& x = z.x;
  const FixedNumber& y = z.y;
  return {Difference(Times(x, x), Times(y, y)), WrappingTwice(Times(x, y))};
}

FixedPair Cube(const FixedPair& z) {
  const FixedNumber& x = z.x;
  const FixedNumber& y = z.y;
  const FixedNumber x2 = Times(x, x), y2 = Times(y, y);
  return {Difference(Times(x2, x), Times(WrappingTimesInt(x, 3), y2)),
          Difference(Times(WrappingTimesInt(x2, 3), y), Times(y2, y))};
}

FixedPair Fourth(const FixedPair& z) {
  const FixedNumber& x = z.x;
  const FixedNumber& y = z.y;
  const FixedNumber xy = Times(x, y);
  const FixedPair w{Difference(Times(x, x), Times(y, y)), Sum(xy, xy)};
  return {Difference(Times(w.x, w.x), Times(w.y, w.y)), WrappingTwice(Times(w.x, w.y))};
}

}  // namespace

int FixedWordCountFor(int index, int bits) {
  return pluginshell::FixedWordCount(bits, HasSettings(index) ? 105 : 118, 3);
}

FixedPair PowerInt(const FixedPair& z, int p) {
  switch (p) {
    case 2:
      return Square(z);
    case 3:
      return Cube(z);
    case 4:
      return Fourth(z);
    case 5:
      return pluginshell::Times(Fourth(z), z);
    case 6:
      return Cube(Square(z));
    case 7:
      return pluginshell::Times(Cube(Square(z)), z);
    case 8:
      return Square(Fourth(z));
    case 9:
      return Cube(Cube(z));
    default: {
      const FixedPair s = Square(z);
      return pluginshell::Times(Fourth(s), s);
    }
  }
}

FixedPair PowerReal(const FixedPair& z, double n) {
  FixedNumber sum = z.SumOfSquares();
  FixedNumber r;
  FixedNumber::SquareRoot(r, sum);
  FixedNumber y, x, theta;
  y.CopyFrom(z.y);
  x.CopyFrom(z.x);
  pluginshell::FixedArcTan2(theta, y, x);
  theta.ScaleBy(n);
  FixedNumber m = Zeroed(z.x.count);
  if (n < 0 && r.Sign() == 0) {
    m.words[FixedNumber::kMaxWords - 1] = FixedNumber::Word(FixedNumber::kSaturation / 8);
  } else {
    pluginshell::FixedPower(m, r, n);
  }
  FixedNumber cosine, sine;
  pluginshell::FixedSinCos(theta, cosine, sine);
  return {Times(cosine, m), Times(sine, m)};
}

FixedPair Exp(const FixedPair& w) {
  FixedNumber cosine, sine;
  pluginshell::FixedSinCos(w.y, cosine, sine);
  FixedNumber x, e;
  x.CopyFrom(w.x);
  pluginshell::FixedExp(e, x);
  return {Times(cosine, e), Times(sine, e)};
}

namespace {

// log z from sum = |z|^2, which the logarithm uses up.
FixedPair LogOfSum(const FixedPair& z, FixedNumber& sum) {
  FixedNumber l;
  pluginshell::FixedLog(l, sum);
  l.ScaleBy(0.5);
  if (l.Sign() == 0) return ZeroedPair(FixedNumber::kMaxWords);
  FixedNumber y, x, theta;
  y.CopyFrom(z.y);
  x.CopyFrom(z.x);
  pluginshell::FixedArcTan2(theta, y, x);
  return {l, theta};
}

}  // namespace

FixedPair Log(const FixedPair& z) {
  FixedNumber sum = z.SumOfSquares();
  return LogOfSum(z, sum);
}

FixedPair ComplexPowerStep(double re, double im, const FixedPair& z, const FixedPair& c) {
  FixedNumber sum = z.SumOfSquares();
  // A z so near 0 that |z|^2 vanishes at this count is 0, and so is its
  // power: the next point is c. Its logarithm would be the large positive
  // stand-in for log 0, whose exponential wraps round and escapes at once.
  if (sum.Sign() == 0) return PlusConstant(ZeroedPair(z.x.count), c);
  const FixedPair l = LogOfSum(z, sum);
  const FixedPair p = pluginshell::TimesComplex(l, re, im);
  return PlusConstant(Exp(p), c);
}

int ZpowerFixedDispatch(int index, int maxIterations, const FixedPair& z, const FixedPair& c,
                        const FixedNumber& bailout, const void* settings, FixedPair* finalZ) {
  double re = 0.0, im = 0.0;
  const int p = KernelPower(index, settings, &re, &im);
  if (p == 0) return 0;
  if (p >= 2) return FixedKernel(IntegerStep{c, p}, z, bailout, maxIterations, finalZ);
  if (p == 1) return FixedKernel(RealStep{c, re}, z, bailout, maxIterations, finalZ);
  // The complex kernel always delivers its point, so it never stops at a cycle.
  FixedPair delivered;
  return FixedKernel(ComplexStep{c, re, im}, z, bailout, maxIterations,
                     finalZ != nullptr ? finalZ : &delivered);
}

int ZpowerCalcFixed(int index, const engine::CalcFixedRecord& request) {
  const int n = FixedWordCountFor(index, request.precisionBits);
  pluginshell::FixedRequestValues values;
  pluginshell::LoadFixedRequest(request, n, values);
  FixedPair finalZ;
  return ZpowerFixedDispatch(index, request.maxIterations, values.z, values.c, values.bailout,
                             request.settings, request.wantFinalZ != 0 ? &finalZ : nullptr);
}

}  // namespace zpower
