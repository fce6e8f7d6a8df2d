/*
 * Computes escape counts in MPFR for z^2 + c and for a complex power of z plus c, and with each
 * count the orbit's smallest clearance from the circle |z| = 2, as a log2. For the square, that
 * clearance is reduced by how strongly the orbit magnifies small errors. The last function uses it
 * to accept a count only when the margin is wide enough and a second run at twice the precision
 * agrees.
 */
#include "MpfrOrbit.h"

#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>

namespace truth {
namespace {

// Owns one mpfr_t. Copying is deleted because two copies would share the same digits and clear
// them twice. The value is NaN until it is set.
class Real {
 public:
  explicit Real(int precision) { mpfr_init2(value_, precision); }
  Real(const Real&) = delete;
  Real& operator=(const Real&) = delete;
  ~Real() { mpfr_clear(value_); }
  mpfr_ptr get() { return value_; }

 private:
  mpfr_t value_;
};

}  // namespace

Orbit EscapeCount(const mpq_class& x0, const mpq_class& y0, const mpq_class& cx,
                  const mpq_class& cy, int maxIterations, int precisionBits) {
  Real x(precisionBits), y(precisionBits), a(precisionBits), b(precisionBits), x2(precisionBits),
      y2(precisionBits), sum(precisionBits), xy(precisionBits);
  mpfr_set_q(x.get(), x0.get_mpq_t(), MPFR_RNDN);
  mpfr_set_q(y.get(), y0.get_mpq_t(), MPFR_RNDN);
  mpfr_set_q(a.get(), cx.get_mpq_t(), MPFR_RNDN);
  mpfr_set_q(b.get(), cy.get_mpq_t(), MPFR_RNDN);
  // dz/dc = derivative * 2^derivativeExponent, in doubles: only its size matters.
  std::complex<double> derivative = 0.0;
  int derivativeExponent = 0;
  // Both values stand if no point escapes: the count is the limit, and infinity gives way to the
  // first finite clearance.
  Orbit orbit{maxIterations, std::numeric_limits<double>::infinity()};
  for (int k = 0; k < maxIterations; ++k) {
    mpfr_sqr(x2.get(), x.get(), MPFR_RNDN);
    mpfr_sqr(y2.get(), y.get(), MPFR_RNDN);
    mpfr_add(sum.get(), x2.get(), y2.get(), MPFR_RNDN);
    const std::complex<double> z(mpfr_get_d(x.get(), MPFR_RNDN), mpfr_get_d(y.get(), MPFR_RNDN));
    const double distance = std::fabs(mpfr_get_d(sum.get(), MPFR_RNDN) - 4.0);
    // At k = 0 the derivative is 0, so growth is minus infinity and the term below is log2(1) = 0.
    // A start at z = 3 then has clearance log2(5), about 2.3.
    const double growth = std::log2(std::abs(z) * std::abs(derivative)) + derivativeExponent;
    // Past 60 the added 1 no longer matters, and skipping exp2 keeps a large growth from
    // overflowing.
    const double growthTerm = growth > 60 ? growth : std::log2(1.0 + std::exp2(growth));
    orbit.clearanceLog2 = std::min(orbit.clearanceLog2, std::log2(distance) - growthTerm);
    if (mpfr_cmp_ui(sum.get(), 4) >= 0) {
      orbit.count = k;
      break;
    }
    // The derivative of z^2 + c is 2z dz + 1; the 1 is scaled down to match the stored exponent.
    derivative = 2.0 * z * derivative + std::exp2(-derivativeExponent);
    // Moves 2^500 into the exponent before the double can overflow: 2^501 becomes 2 with the
    // exponent raised by 500.
    if (std::abs(derivative) > 0x1p500) {
      derivative *= 0x1p-500;
      derivativeExponent += 500;
    }
    // The product must be taken before x is overwritten.
    mpfr_mul(xy.get(), x.get(), y.get(), MPFR_RNDN);
    mpfr_sub(x.get(), x2.get(), y2.get(), MPFR_RNDN);
    mpfr_add(x.get(), x.get(), a.get(), MPFR_RNDN);
    mpfr_mul_2ui(y.get(), xy.get(), 1, MPFR_RNDN);
    mpfr_add(y.get(), y.get(), b.get(), MPFR_RNDN);
  }
  return orbit;
}

Orbit ComplexPowerEscapeCount(const mpq_class& x0, const mpq_class& y0, const mpq_class& cx,
                              const mpq_class& cy, double re, double im, int maxIterations,
                              int precisionBits) {
  const int p = precisionBits;
  Real x(p), y(p), a(p), b(p), sum(p), t(p), logModulus(p), angle(p), u(p), v(p), e(p);
  mpfr_set_q(x.get(), x0.get_mpq_t(), MPFR_RNDN);
  mpfr_set_q(y.get(), y0.get_mpq_t(), MPFR_RNDN);
  mpfr_set_q(a.get(), cx.get_mpq_t(), MPFR_RNDN);
  mpfr_set_q(b.get(), cy.get_mpq_t(), MPFR_RNDN);
  Orbit orbit{maxIterations, std::numeric_limits<double>::infinity()};
  for (int k = 0; k < maxIterations; ++k) {
    mpfr_sqr(sum.get(), x.get(), MPFR_RNDN);
    mpfr_sqr(t.get(), y.get(), MPFR_RNDN);
    mpfr_add(sum.get(), sum.get(), t.get(), MPFR_RNDN);
    mpfr_sub_ui(t.get(), sum.get(), 4, MPFR_RNDN);
    orbit.clearanceLog2 =
        std::min(orbit.clearanceLog2, std::log2(std::fabs(mpfr_get_d(t.get(), MPFR_RNDN))));
    // Here a point exactly on the circle goes on, while EscapeCount stops at it; its clearance is
    // minus infinity in both.
    if (mpfr_cmp_ui(sum.get(), 4) > 0) {
      orbit.count = k;
      break;
    }
    // Zero has no logarithm, so its power is taken as 0 and the next point is c.
    if (mpfr_zero_p(sum.get())) {
      mpfr_set(x.get(), a.get(), MPFR_RNDN);
      mpfr_set(y.get(), b.get(), MPFR_RNDN);
      continue;
    }
    // N log z = (re L - im theta, re theta + im L) with L = log|z|.
    mpfr_log(logModulus.get(), sum.get(), MPFR_RNDN);
    // The logarithm was of |z|^2, so half of it is log|z|.
    mpfr_div_2ui(logModulus.get(), logModulus.get(), 1, MPFR_RNDN);
    mpfr_atan2(angle.get(), y.get(), x.get(), MPFR_RNDN);
    mpfr_mul_d(u.get(), logModulus.get(), re, MPFR_RNDN);
    mpfr_mul_d(t.get(), angle.get(), im, MPFR_RNDN);
    mpfr_sub(u.get(), u.get(), t.get(), MPFR_RNDN);
    mpfr_mul_d(v.get(), angle.get(), re, MPFR_RNDN);
    mpfr_mul_d(t.get(), logModulus.get(), im, MPFR_RNDN);
    mpfr_add(v.get(), v.get(), t.get(), MPFR_RNDN);
    mpfr_exp(e.get(), u.get(), MPFR_RNDN);
    // The old x and y are no longer needed, so they take the cosine and sine of the new angle,
    // then are scaled by the new modulus e.
    mpfr_sin_cos(y.get(), x.get(), v.get(), MPFR_RNDN);
    mpfr_mul(x.get(), x.get(), e.get(), MPFR_RNDN);
    mpfr_add(x.get(), x.get(), a.get(), MPFR_RNDN);
    mpfr_mul(y.get(), y.get(), e.get(), MPFR_RNDN);
    mpfr_add(y.get(), y.get(), b.get(), MPFR_RNDN);
  }
  return orbit;
}

int CertainEscapeCount(const mpq_class& x0, const mpq_class& y0, const mpq_class& cx,
                       const mpq_class& cy, int maxIterations, int precisionBits,
                       double minimumClearanceLog2) {
  const Orbit orbit = EscapeCount(x0, y0, cx, cy, maxIterations, precisionBits);
  // A point exactly on the circle has clearance minus infinity and ends here as -1, the answer for
  // an undecided count.
  if (!(orbit.clearanceLog2 > minimumClearanceLog2)) return -1;
  const Orbit finer = EscapeCount(x0, y0, cx, cy, maxIterations, 2 * precisionBits);
  return finer.count == orbit.count ? orbit.count : -1;
}

}  // namespace truth
