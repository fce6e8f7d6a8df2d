/*
 * Replays the fixed-point orbit in GMP integers, giving the count and the exit that a routine's
 * result can be compared with. Word arrays become signed integers; each pass then squares, forms
 * the cross term, tests escape, tests the limit, steps, and at every third step looks for a
 * repeat. The order of these tests decides which exit is reported. Conversion of rationals to
 * words stands apart from the loop and supplies its inputs.
 */
#include "MandelbrotModel.h"

namespace model {
namespace {

// n-word two's-complement numbers held as integers in [-2^(64n-1), 2^(64n-1)).
class Scheme {
 public:
  explicit Scheme(int n) : n_(n) { mpz_ui_pow_ui(modulus_.get_mpz_t(), 2, 64 * n); }

  mpz_class Signed(const Words& w) const {
    mpz_class v;
    mpz_import(v.get_mpz_t(), w.size(), -1, sizeof(w[0]), 0, 0, w.data());
    return Wrap(v);
  }

  Words Unsigned(const mpz_class& v) const {
    mpz_class u = v % modulus_;
    if (u < 0) u += modulus_;
    // The words start at zero because mpz_export writes none for a zero value and leaves high
    // words untouched for a small one.
    Words w(n_, 0);
    mpz_export(w.data(), nullptr, -1, sizeof(w[0]), 0, 0, u.get_mpz_t());
    return w;
  }

  mpz_class Wrap(const mpz_class& v) const {
    mpz_class u = v % modulus_;
    // GMP's % keeps the sign of the dividend, so a negative remainder is lifted first. The upper
    // half then becomes negative: 2^(64n-1) gives -2^(64n-1).
    if (u < 0) u += modulus_;
    if (u >= modulus_ / 2) u -= modulus_;
    return u;
  }

  static mpz_class FromUnsignedWords(const Words& w) {
    mpz_class v;
    mpz_import(v.get_mpz_t(), w.size(), -1, sizeof(w[0]), 0, 0, w.data());
    return v;
  }

  // The kernel's square of an unsigned number: the high n words of a*a under
  // the column rule.
  mpz_class Square(const mpz_class& a) const {
    return FromUnsignedWords(oracle::HighSquareFromFullSquare(Unsigned(a)));
  }

  mpz_class HighProduct(const mpz_class& a, const mpz_class& b) const {
    return FromUnsignedWords(oracle::HighProductFromFullProduct(Unsigned(a), Unsigned(b)));
  }

  // |a| read as unsigned: the most negative number gives 2^(64n-1).
  static mpz_class Magnitude(const mpz_class& a) { return abs(a); }

  // The unsigned reading of a two's-complement number.
  mpz_class AsUnsigned(const mpz_class& a) const { return a < 0 ? a + modulus_ : a; }

  // A working number has 64n-3 fraction bits, so the high half of its square has 64n-6, and |z|^2
  // = 4 reads as 2^(64n-4).
  mpz_class Threshold() const { return modulus_ >> 4; }  // 2^60 in the top word

 private:
  int n_;
  mpz_class modulus_;
};

}  // namespace

Result Iterate(int n, const Words& x0, const Words& y0, const Words& cx0, const Words& cy0,
               int maxIterations) {
  // Without this return a limit of zero or less would never equal ++k, which starts at 1.
  if (maxIterations <= 0) return {0, Exit::kLimit, 0, 0};
  const Scheme f(n);
  mpz_class x = f.Signed(x0), y = f.Signed(y0);
  const mpz_class cx = f.Signed(cx0), cy = f.Signed(cy0);
  mpz_class savedX = x, savedY = y;
  int three = 3, window = 1, left = 1, savedK = 0;
  for (int k = 0;;) {
    const mpz_class x2 = f.Square(Scheme::Magnitude(x));
    const mpz_class y2 = f.Square(Scheme::Magnitude(y));
    mpz_class cross;  // 2xy in the working format
    if (n <= 3) {
      // The signed high half: the unsigned one less y when x < 0, less x when y < 0.
      mpz_class h = f.HighProduct(f.AsUnsigned(x), f.AsUnsigned(y));
      if (x < 0) h -= f.AsUnsigned(y);
      if (y < 0) h -= f.AsUnsigned(x);
      cross = f.Wrap(h << 4);
    } else if (n <= 7) {
      mpz_class h = f.HighProduct(Scheme::Magnitude(x), Scheme::Magnitude(y));
      // The sign goes on after the low half is dropped, so the lowest bits can differ from those
      // of the signed form above.
      if ((x < 0) != (y < 0)) h = -h;
      cross = f.Wrap(h << 4);
    } else {
      const mpz_class s = f.Square(Scheme::Magnitude(f.Wrap(x + y)));
      // (x+y)^2 - x^2 - y^2 is already 2xy, so a shift of 3 restores the format; the product forms
      // need 4.
      cross = f.Wrap((s - y2 - x2) << 3);
    }
    const mpz_class sum = x2 + y2;
    const bool escaped = n >= 4 ? sum >= f.Threshold() : sum > f.Threshold();
    if (escaped) return {k, Exit::kEscaped, k, 0};
    if (++k == maxIterations) return {maxIterations, Exit::kLimit, 0, 0};
    x = f.Wrap(((x2 - y2) << 3) + cx);
    y = f.Wrap(cross + cy);
    if (--three != 0) continue;
    three = 3;
    // Equal x and y in all bits mean the orbit is periodic and cannot escape, so the count is the
    // full limit.
    if (x == savedX && y == savedY) return {maxIterations, Exit::kRepeated, k, savedK};
    if (--left != 0) continue;
    // Comparisons at k = 3; 6, 9; 12 to 21 use the points saved at 0, 3 and 9: the window doubles
    // after each save.
    window *= 2;
    left = window;
    savedX = x;
    savedY = y;
    savedK = k;
  }
}

Words FixedWords(const mpq_class& value, int words, int fractionBits) {
  mpz_class scaled = value.get_num() << fractionBits;
  mpz_fdiv_q(scaled.get_mpz_t(), scaled.get_mpz_t(), value.get_den_mpz_t());
  mpz_class modulus;
  mpz_ui_pow_ui(modulus.get_mpz_t(), 2, 64 * words);
  mpz_fdiv_r(scaled.get_mpz_t(), scaled.get_mpz_t(), modulus.get_mpz_t());
  Words w(words, 0);
  mpz_export(w.data(), nullptr, -1, sizeof(w[0]), 0, 0, scaled.get_mpz_t());
  return w;
}

}  // namespace model
