#include "plugins/shell/FixedNumberExtensions.h"

#include <cstring>

#include "fixmath/WordArrayPrimitives.h"

namespace pluginshell {

using engine::fixedarithmetic::Copy;
using fixmath::Word;

void Assign(FixedPair& self, const FixedPair& other) {
  self.x.CopyFrom(other.x);
  self.y.CopyFrom(other.y);
}

void SetY(FixedPair& self, const FixedNumber& v) {
  self.y.CopyFrom(v);
}

FixedPair MakeFixedPair(const FixedNumber& x, const FixedNumber& y) {
  FixedPair result;
  result.x.CopyFrom(x);
  result.y.CopyFrom(y);
  return result;
}

FixedPair Plus(const FixedPair& a, const FixedPair& b) {
  // Add aligns an operand of another count at its top word, so a shorter b is
  // never read past its own words.
  FixedPair result;
  result.x = Copy(a.x);
  result.x.Add(b.x);
  result.y = Copy(a.y);
  result.y.Add(b.y);
  return result;
}

FixedPair Times(const FixedPair& a, const FixedPair& b) {
  const int n = a.x.count;
  FixedPair result;
  result.x.count = n;
  if (&b == &a) {
    result.y.CopyFrom(a.x);
    result.y.Multiply(a.y);
    fixmath::FixedMultiplyByWord(result.y.Value(), result.y.Value(), 2, result.y.count);
    FixedNumber x2 = Copy(a.x);
    x2.Multiply(x2);
    FixedNumber y2 = Copy(a.y);
    y2.Multiply(y2);
    fixmath::FixedSubtract3(x2.Value(), y2.Value(), result.x.Value(), n);
    return result;
  }
  FixedNumber xy = Copy(a.x);
  xy.Multiply(b.y);
  FixedNumber yx = Copy(a.y);
  yx.Multiply(b.x);
  FixedNumber xx = Copy(a.x);
  xx.Multiply(b.x);
  FixedNumber yy = Copy(a.y);
  yy.Multiply(b.y);
  result.y.count = n;
  fixmath::FixedAdd3(xy.Value(), yx.Value(), result.y.Value(), n);
  fixmath::FixedSubtract3(xx.Value(), yy.Value(), result.x.Value(), n);
  return result;
}

FixedPair TimesComplex(const FixedPair& a, double re, double im) {
  const int n = a.x.count;
  FixedNumber xRe = TimesDouble(a.x, re);
  FixedNumber yIm = TimesDouble(a.y, im);
  FixedNumber xIm = TimesDouble(a.x, im);
  FixedNumber yRe = TimesDouble(a.y, re);
  FixedPair result;
  result.x.count = n;
  result.y.count = n;
  fixmath::FixedSubtract3(xRe.Value(), yIm.Value(), result.x.Value(), n);
  fixmath::FixedAdd3(xIm.Value(), yRe.Value(), result.y.Value(), n);
  return result;
}

namespace {

constexpr int kImageBytes = 960;
constexpr unsigned char kConstantImages[5 * kImageBytes] = {
#include "plugins/shell/FixedConstantImages.inc"
};

// The constants in the order of their images. Filled by the first caller
// under the guard of a function-local static, so that a reader on any thread
// sees them only whole; read-only afterwards.
struct ConstantStore {
  ConstantStore() {
    for (int k = 0; k < 5; ++k) {
      FixedNumber& c = constants[k];
      auto* bytes = reinterpret_cast<unsigned char*>(c.words);
      // The image stands 32 bits below the number: it moves up four bytes,
      // its top four (zero) bytes falling off.
      std::memset(bytes, 0, 4);
      std::memcpy(bytes + 4, kConstantImages + k * kImageBytes, kImageBytes - 4);
      c.count = FixedNumber::kMaxWords;
    }
  }
  FixedNumber constants[5];
};

const FixedNumber& Constant(int k) {
  static const ConstantStore store;
  return store.constants[k];
}

}  // namespace

const FixedNumber& FixedConstantPi() {
  return Constant(0);
}
const FixedNumber& FixedConstantE() {
  return Constant(1);
}
const FixedNumber& FixedConstantInvE() {
  return Constant(2);
}
const FixedNumber& FixedConstantESquared() {
  return Constant(3);
}
const FixedNumber& FixedConstantInvESquared() {
  return Constant(4);
}

void ConstantAt(FixedNumber& out, const FixedNumber& constant, int n) {
  out.count = n;
  std::memcpy(out.Value(), constant.words + FixedNumber::kMaxWords - n, sizeof(Word) * n);
}

}  // namespace pluginshell
