#include "plugins/shell/FixedTranscendentals.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "fixmath/WordArrayPrimitives.h"
#include "plugins/shell/FixedNumberExtensions.h"

namespace pluginshell {
namespace {

using fixmath::Word;
constexpr int kTop = FixedNumber::kMaxWords - 1;
constexpr int kFractionBitsBelowTop = 61;

bool IsNegative(const FixedNumber& a) {
  return (a.words[kTop] >> 63) != 0;
}

// Every one of the count words zero. Scanned from the top, where a series'
// term that is not yet zero shows first.
bool IsZero(const FixedNumber& a) {
  const Word* value = a.Value();
  for (int k = a.count - 1; k >= 0; --k) {
    if (value[k] != 0) return false;
  }
  return true;
}

// destination = source at source's count, copying only the used words.
void CopyInto(FixedNumber& destination, const FixedNumber& source) {
  destination.count = source.count;
  std::memcpy(destination.Value(), source.Value(), sizeof(Word) * source.count);
}

// a >= b at a's count: the top words as signed numbers, then the sign of a - b.
bool AtLeast(const FixedNumber& a, const FixedNumber& b) {
  return !a.IsLess(b);
}

// a = a / divisor toward zero: the magnitude divided, the sign restored. A
// 64-bit divisor, since the sine series' divisors m(m+1) outgrow an int on
// large arguments. A series' terms shrink from the top, so the magnitude's
// leading zero words, whose quotient is zero, are left out of the division.
void DivideBy(FixedNumber& a, Word divisor) {
  const int n = a.count;
  Word* value = a.Value();
  const bool negative = IsNegative(a);
  if (negative) fixmath::FixedNegateInPlace(value, n);
  int used = n;
  while (used > 0 && value[used - 1] == 0) --used;
  if (used >= 2) {
    fixmath::FixedDivideByWord(value, value, divisor, used);
  } else if (used == 1) {
    value[0] /= divisor;
  }
  if (negative) fixmath::FixedNegateInPlace(value, n);
}

void AddTo(FixedNumber& destination, const FixedNumber& source) {
  fixmath::FixedAddInPlace(source.Value(), destination.Value(), destination.count);
}

void SubtractFrom(FixedNumber& destination, const FixedNumber& source) {
  fixmath::FixedSubtractInPlace(source.Value(), destination.Value(), destination.count);
}

// a = a + v for an integer v, in the top two words, which hold the integer
// part at every count.
void AddInteger(FixedNumber& a, long long v) {
  using Wide = unsigned __int128;
  Wide top = (Wide(a.words[kTop]) << 64) | a.words[kTop - 1];
  top += Wide(__int128(v) * (__int128(1) << kFractionBitsBelowTop));
  a.words[kTop - 1] = Word(top);
  a.words[kTop] = Word(top >> 64);
}

// The integer part floor(a), modulo 2^32.
std::int32_t IntegerPart(const FixedNumber& a) {
  const Word whole = (a.words[kTop] << 3) | (a.words[kTop - 1] >> kFractionBitsBelowTop);
  return std::int32_t(std::uint32_t(whole));
}

// The integer part floor(a) whole: the top word's 64 bits and three more.
__int128 WholeIntegerPart(const FixedNumber& a) {
  return __int128(std::int64_t(a.words[kTop])) * 8 + (a.words[kTop - 1] >> kFractionBitsBelowTop);
}

void SetInteger(FixedNumber& a, int n, Word topWord, Word belowTop) {
  a.count = n;
  a.SetZero();
  a.words[kTop] = topWord;
  a.words[kTop - 1] = belowTop;
}

}  // namespace

void FixedExp(FixedNumber& out, FixedNumber& x) {
  const int n = x.count;
  // Beyond 2^31 the integer part taken modulo 2^32 no longer reduces the
  // argument, and the series of a huge r would run for ever. No count holds
  // e^x there: below, the truncated result is 0; above, it is far past the
  // range, and the result is the saturation that marks escaped orbits.
  const __int128 whole = WholeIntegerPart(x);
  if (whole < INT32_MIN || whole > INT32_MAX) {
    SetInteger(out, n, whole < 0 ? 0 : Word(FixedNumber::kSaturation / 8), 0);
    return;
  }
  const std::int32_t h = IntegerPart(x);
  const long long o = h > 2 ? h - 2LL : h < -2 ? h + 2LL : 0;
  AddInteger(x, -o);
  FixedNumber& r = x;

  CopyInto(out, r);
  AddInteger(out, 1);
  FixedNumber u;
  CopyInto(u, r);
  u.Multiply(u);
  DivideBy(u, 2);
  AddTo(out, u);

  if (!IsNegative(r)) {
    for (Word j = 3;; ++j) {
      u.Multiply(r);
      DivideBy(u, j);
      AddTo(out, u);
      if (IsZero(u)) break;
    }
  } else {
    fixmath::FixedNegateInPlace(r.Value(), n);
    for (Word j = 3;; j += 2) {
      u.Multiply(r);
      DivideBy(u, j);
      SubtractFrom(out, u);
      if (IsZero(u)) break;
      u.Multiply(r);
      DivideBy(u, j + 1);
      AddTo(out, u);
      if (IsZero(u)) break;
    }
  }

  FixedNumber factor;
  if (o > 0) {
    ConstantAt(factor, FixedConstantESquared(), n);
    for (long long k = o / 2; k > 0; --k) out.Multiply(factor);
    if (o % 2 != 0) {
      ConstantAt(factor, FixedConstantE(), n);
      out.Multiply(factor);
    }
  } else if (o < 0) {
    // Once the result has become zero every further factor keeps it zero.
    ConstantAt(factor, FixedConstantInvESquared(), n);
    for (long long k = -o / 2; k > 0 && !IsZero(out); --k) out.Multiply(factor);
    if (-o % 2 != 0) {
      ConstantAt(factor, FixedConstantInvE(), n);
      out.Multiply(factor);
    }
  }
}

void FixedLog(FixedNumber& out, FixedNumber& x) {
  const int n = x.count;
  auto setNoLogarithm = [&] { SetInteger(out, n, 100000 / 8, 0); };
  if (x.Sign() <= 0) {
    setNoLogarithm();
    return;
  }
  double f = x.ToDouble();
  long long c = 0;
  FixedNumber e, invE;
  ConstantAt(e, FixedConstantE(), n);
  ConstantAt(invE, FixedConstantInvE(), n);
  // Below the doubles' range f is 0 and would never grow: scale x itself up
  // until a double sees it, so that the loops below steer as they do for
  // every larger argument.
  while (f == 0) {
    x.Multiply(e);
    --c;
    if (x.Sign() <= 0) {
      setNoLogarithm();
      return;
    }
    f = x.ToDouble();
  }
  const double downStep = std::exp(-1.0);
  const double upStep = std::exp(1.0);
  while (f > 1.5) {
    f *= downStep;
    x.Multiply(invE);
    ++c;
  }
  while (f < 0.5) {
    f *= upStep;
    x.Multiply(e);
    --c;
  }

  AddInteger(x, -1);
  const FixedNumber& u = x;
  CopyInto(out, u);
  FixedNumber p, q;
  CopyInto(p, u);
  for (Word k = 2;; k += 2) {
    p.Multiply(u);
    CopyInto(q, p);
    DivideBy(q, k);
    SubtractFrom(out, q);
    p.Multiply(u);
    CopyInto(q, p);
    DivideBy(q, k + 1);
    AddTo(out, q);
    if (IsZero(q)) break;
  }
  AddInteger(out, c);
}

void FixedSinCos(const FixedNumber& x, FixedNumber& cosOut, FixedNumber& sinOut) {
  const int n = x.count;
  FixedNumber a;
  CopyInto(a, x);
  bool negateSine = IsNegative(x);
  bool negateCosine = false;
  bool swap = false;
  if (negateSine) fixmath::FixedNegateInPlace(a.Value(), n);

  FixedNumber pi, twoPi;
  ConstantAt(pi, FixedConstantPi(), n);
  CopyInto(twoPi, pi);
  AddTo(twoPi, pi);
  // The most negative number is its own negation, and read as signed it
  // would never be reduced: its series would run without end. Read as the
  // unsigned 2^66 it is, one turn brings it into the signed range, as the
  // first of the turns below would.
  if (IsNegative(a)) SubtractFrom(a, twoPi);
  // Turn by turn, as one subtraction of 2 pi each; a large argument takes
  // many turns at once, k 2 pi with k a safe underestimate, which leaves the
  // same words as k single subtractions.
  const double twoPiValue = twoPi.ToDouble();
  FixedNumber turns;
  while (AtLeast(a, twoPi)) {
    const double estimate = a.ToDouble() / twoPiValue;
    if (estimate > 4) {
      const Word k = Word(estimate * (1 - 0x1p-40)) - 2;
      turns.count = n;
      fixmath::FixedMultiplyByWord(twoPi.Value(), turns.Value(), k, n);
      SubtractFrom(a, turns);
    } else {
      SubtractFrom(a, twoPi);
    }
  }
  if (AtLeast(a, pi)) {
    SubtractFrom(a, pi);
    negateSine = !negateSine;
    negateCosine = true;
  }
  FixedNumber quarter, half;
  CopyInto(quarter, pi);
  DivideBy(quarter, 4);
  CopyInto(half, quarter);
  AddTo(half, quarter);
  if (AtLeast(a, half)) {
    fixmath::FixedSubtract3(pi.Value(), a.Value(), a.Value(), n);
    negateCosine = !negateCosine;
  }
  if (quarter.IsLess(a)) {
    fixmath::FixedSubtract3(half.Value(), a.Value(), a.Value(), n);
    swap = true;
  }

  SetInteger(cosOut, n, 0, Word(1) << kFractionBitsBelowTop);
  CopyInto(sinOut, a);
  FixedNumber term;
  CopyInto(term, a);
  for (Word k = 2;; k += 4) {
    term.Multiply(a);
    DivideBy(term, k);
    SubtractFrom(cosOut, term);
    term.Multiply(a);
    DivideBy(term, k + 1);
    SubtractFrom(sinOut, term);
    if (IsZero(term)) break;
    term.Multiply(a);
    DivideBy(term, k + 2);
    AddTo(cosOut, term);
    term.Multiply(a);
    DivideBy(term, k + 3);
    AddTo(sinOut, term);
    if (IsZero(term)) break;
  }

  if (swap) {
    // Both have the count n: exchanging their used words exchanges them whole.
    Word held[FixedNumber::kMaxWords];
    std::memcpy(held, cosOut.Value(), sizeof(Word) * n);
    std::memcpy(cosOut.Value(), sinOut.Value(), sizeof(Word) * n);
    std::memcpy(sinOut.Value(), held, sizeof(Word) * n);
  }
  if (negateSine) fixmath::FixedNegateInPlace(sinOut.Value(), n);
  if (negateCosine) fixmath::FixedNegateInPlace(cosOut.Value(), n);
}

int FixedArcTanPasses(FixedNumber& out, const FixedNumber& x) {
  const int n = x.count;
  FixedNumber a, target;
  a.count = n;
  a.FromDouble(std::atan(x.ToDouble()));
  CopyInto(target, x);
  int w = std::min(n, 5);
  a.count = w;
  target.count = w;

  FixedNumber cosine, sine, product, step;
  int passes = 0;
  for (int k = 0;; ++k) {
    // a -= cos a (sin a - x cos a): Newton's step for sin a - x cos a = 0.
    FixedSinCos(a, cosine, sine);
    CopyInto(product, target);
    product.Multiply(cosine);
    fixmath::FixedSubtract3(sine.Value(), product.Value(), product.Value(), w);
    CopyInto(step, cosine);
    step.Multiply(product);
    SubtractFrom(a, step);
    ++passes;

    if ((2LL << k) > 2LL * n) break;
    if (w == n) {
      const int leading = step.LeadingBits();
      const int below = 64 * n - leading - FixedNumber::kIntegerBits;
      if (below <= 0 || below < leading - 5) break;
    } else {
      // Widening exposes the words FromDouble left in a and x's own words.
      w = std::min(n, 2 * w);
      a.count = w;
      target.count = w;
    }
  }
  a.count = n;
  CopyInto(out, a);
  return passes;
}

void FixedArcTan(FixedNumber& out, const FixedNumber& x) {
  FixedArcTanPasses(out, x);
}

void FixedArcTan2(FixedNumber& out, FixedNumber& y, FixedNumber& x) {
  const int n = x.count;
  const int signY = y.Sign();
  const int signX = x.Sign();
  FixedNumber pi;
  ConstantAt(pi, FixedConstantPi(), n);
  if (signY == 0) {
    if (signX < 0) {
      CopyInto(out, pi);
    } else {
      out.count = n;
      out.SetZero();
    }
    return;
  }
  if (signX == 0) {
    CopyInto(out, pi);
    DivideBy(out, 2);
    if (signY < 0) fixmath::FixedNegateInPlace(out.Value(), n);
    return;
  }
  if (signX < 0) fixmath::FixedNegateInPlace(x.Value(), x.count);
  if (signY < 0) fixmath::FixedNegateInPlace(y.Value(), y.count);

  FixedNumber ratio, angle;
  if (y.IsLess(x)) {
    CopyInto(ratio, y);
    ratio.Divide(x);
    FixedArcTan(angle, ratio);
  } else {
    CopyInto(ratio, x);
    ratio.Divide(y);
    FixedNumber arcTan;
    FixedArcTan(arcTan, ratio);
    CopyInto(angle, pi);
    DivideBy(angle, 2);
    fixmath::FixedSubtract3(angle.Value(), arcTan.Value(), angle.Value(), n);
  }
  if (signX < 0) fixmath::FixedSubtract3(pi.Value(), angle.Value(), angle.Value(), n);
  if (signY < 0) fixmath::FixedNegateInPlace(angle.Value(), n);
  CopyInto(out, angle);
}

void FixedPower(FixedNumber& out, const FixedNumber& x, double d) {
  if (x.Sign() == 0) {
    out.count = x.count;
    out.SetZero();
    return;
  }
  FixedNumber argument, logarithm;
  CopyInto(argument, x);
  FixedLog(logarithm, argument);
  FixedNumber exponent = TimesDouble(logarithm, d);
  FixedExp(out, exponent);
}

void FixedSine(FixedNumber& out, const FixedNumber& x) {
  FixedNumber square, term;
  CopyInto(square, x);
  square.Multiply(square);
  CopyInto(term, x);
  term.Multiply(square);
  DivideBy(term, 6);
  CopyInto(out, x);
  SubtractFrom(out, term);
  for (Word m = 4;; m += 4) {
    term.Multiply(square);
    DivideBy(term, m * (m + 1));
    AddTo(out, term);
    term.Multiply(square);
    DivideBy(term, (m + 2) * (m + 3));
    SubtractFrom(out, term);
    if (IsZero(term)) break;
  }
}

}  // namespace pluginshell
