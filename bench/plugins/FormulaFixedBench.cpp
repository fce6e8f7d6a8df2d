// The fixed-point iteration of Zpower (the cube, the real exponent 2.5 and
// the complex exponent 2.5 + 0.5i), Sundry's Barnsley1, Veiled and Quadrix (a
// code with every term of the map), at n = 4,
// 8, 16, 32, 64 and 120 words, each beside the same formula iterated with
// MPFR at 64n bits (for the exponents MPFR's own pow, log, exp, atan2 and
// sin_cos). Counter per_s: iteration steps a second; vs_mpfr: our time over
// MPFR's.
//
// Each orbit circles a neutral fixed point (a Siegel disc: c makes the fixed
// point's multiplier e^(2 pi i g), g the golden mean; Barnsley1 with |c| = 1
// is a piecewise rotation), so it neither escapes nor comes back to an
// earlier point: every step runs, in both. Quadrix's orbit falls onto an
// attracting 2-cycle and stays there; it has no cycle test to stop it.
#include <benchmark/benchmark.h>
#include <mpfr.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstring>
#include <string>

#include "plugins/quadrix/QuadrixFixed.h"
#include "plugins/sundry/SundryFixed.h"
#include "plugins/veiled/VeiledFixed.h"
#include "plugins/zpower/ZpowerFixed.h"
#include "support/PeerComparison.h"

namespace {

using engine::FixedNumber;
using engine::FixedPair;
using Complex = std::complex<double>;

enum class Formula { kCube, kReal, kComplex, kBarnsley1, kVeiled, kQuadrix };

// Quadrix's code "TUDWEJWOEFTF": its constant terms as doubles (a, b, e, g, h,
// k) and the factors of x and y as tenths (c, d, f, i, j, l), as its fixed
// path applies them.
constexpr int kQuadrixConstantTerms[] = {0, 1, 4, 6, 7, 10};
constexpr int kQuadrixFactors[] = {2, 3, 5, 8, 9, 11};

quadrix::QuadrixSettings QuadrixCode() {
  quadrix::QuadrixSettings settings{};
  for (int i = 0; i < quadrix::kCoefficientCount; ++i)
    settings.coefficient[i] = quadrix::LetterValue("TUDWEJWOEFTF"[i]);
  return settings;
}

struct Setup {
  Complex z0, c, exponent;
};

// c with a neutral fixed point for z^N + c, the orbit starting near it.
Setup Siegel(Complex exponent) {
  const double golden = (std::sqrt(5.0) - 1) / 2;
  const Complex multiplier = std::polar(1.0, 2 * M_PI * golden);
  const Complex fixed = std::pow(multiplier / exponent, 1.0 / (exponent - 1.0));
  return {fixed + Complex(0.02, 0.01), fixed - std::pow(fixed, exponent), exponent};
}

Setup SetupFor(Formula formula) {
  switch (formula) {
    case Formula::kCube:
      return Siegel(3.0);
    case Formula::kReal:
      return Siegel(2.5);
    case Formula::kComplex:
      return Siegel(Complex(2.5, 0.5));
    case Formula::kBarnsley1:
      return {Complex(0.3, 0.2), std::polar(1.0, 2 * M_PI * (std::sqrt(5.0) - 1) / 2), 0.0};
    case Formula::kQuadrix:
      return {Complex(-0.3, -0.3), 0.0, 0.0};
    default:
      return {Complex(-0.39, -0.35), Siegel(2.0).c, 0.0};
  }
}

int StepsFor(Formula formula, int n) {
  if (formula == Formula::kReal || formula == Formula::kComplex) {
    return n <= 8 ? 20 : n <= 32 ? 4 : 1;
  }
  return n <= 32 ? 200 : 40;
}

// Every start value and constant gets a tail of 2^-60 / 3, so that all its
// bits are busy from the first step: an operand of one double's bits would
// let MPFR multiply short numbers where we multiply whole ones.
constexpr double kTail = 0x1p-60;

FixedNumber FullBits(double value, int n) {
  FixedNumber number, tail;
  std::memset(number.words, 0, sizeof number.words);
  std::memset(tail.words, 0, sizeof tail.words);
  number.count = tail.count = n;
  number.FromDouble(value);
  tail.FromDouble(kTail);
  tail.DivideInt(3);
  return number.Add(tail);
}

FixedPair Pair(Complex value, int n) {
  return {FullBits(value.real(), n), FullBits(value.imag(), n)};
}

struct ZpowerBlock {
  std::int32_t version, padding;
  double re, im;
};

void Ours(benchmark::State& state, Formula formula) {
  const int n = int(state.range(0));
  const Setup setup = SetupFor(formula);
  const int steps = StepsFor(formula, n);
  const FixedPair z = Pair(setup.z0, n), c = Pair(setup.c, n);
  FixedNumber bailout;
  bailout.count = n;
  bailout.FromDouble(formula == Formula::kQuadrix ? 10000.0 : 4.0);
  const quadrix::QuadrixSettings quadrixCode = QuadrixCode();
  const ZpowerBlock block{1, 0, setup.exponent.real(), setup.exponent.imag()};
  FixedPair finalZ;
  int count = 0;
  for (auto _ : state) {
    switch (formula) {
      case Formula::kCube:
        count = zpower::ZpowerFixedDispatch(0, steps, z, c, bailout, nullptr, &finalZ);
        break;
      case Formula::kReal:
        count = zpower::ZpowerFixedDispatch(8, steps, z, c, bailout, &block, &finalZ);
        break;
      case Formula::kComplex:
        count = zpower::ZpowerFixedDispatch(9, steps, z, c, bailout, &block, &finalZ);
        break;
      case Formula::kBarnsley1:
        count = sundry::SundryIterateFixed(0, steps, z, c, bailout);
        break;
      case Formula::kVeiled:
        count = veiled::VeiledIterateFixed(steps, z, c, bailout);
        break;
      case Formula::kQuadrix:
        count = quadrix::QuadrixIterateFixed(z.x, z.y, bailout, steps, quadrixCode);
        break;
    }
    benchmark::DoNotOptimize(count);
  }
  if (count != steps) state.SkipWithError("the orbit left or cycled");
  state.counters["per_s"] =
      benchmark::Counter(double(steps), benchmark::Counter::kIsIterationInvariantRate);
}

// The same formulas with MPFR, as an arbitrary-precision program writes them.
class MpfrOrbit {
 public:
  MpfrOrbit(Formula formula, int bits) : formula_(formula) {
    for (mpfr_ptr v : All()) mpfr_init2(v, bits);
  }
  MpfrOrbit(const MpfrOrbit&) = delete;
  MpfrOrbit& operator=(const MpfrOrbit&) = delete;
  ~MpfrOrbit() {
    for (mpfr_ptr v : All()) mpfr_clear(v);
  }

  int Iterate(const Setup& setup, int steps) {
    SetFullBits(x_, setup.z0.real());
    SetFullBits(y_, setup.z0.imag());
    SetFullBits(cx_, setup.c.real());
    SetFullBits(cy_, setup.c.imag());
    const double a = setup.exponent.real(), b = setup.exponent.imag();
    if (formula_ == Formula::kQuadrix) return IterateQuadrix(steps);
    for (int k = 0; k < steps; ++k) {
      mpfr_sqr(x2_, x_, MPFR_RNDN);
      mpfr_sqr(y2_, y_, MPFR_RNDN);
      mpfr_add(s_, x2_, y2_, MPFR_RNDN);
      if (mpfr_cmp_ui(s_, 4) > 0) return k;
      switch (formula_) {
        case Formula::kCube:  // x^3 - 3xy^2, 3x^2 y - y^3
          mpfr_mul(t_, x2_, x_, MPFR_RNDN);
          mpfr_mul(u_, x_, y2_, MPFR_RNDN);
          mpfr_mul_ui(u_, u_, 3, MPFR_RNDN);
          mpfr_mul(v_, x2_, y_, MPFR_RNDN);
          mpfr_mul_ui(v_, v_, 3, MPFR_RNDN);
          mpfr_mul(w_, y2_, y_, MPFR_RNDN);
          mpfr_sub(x_, t_, u_, MPFR_RNDN);
          mpfr_sub(y_, v_, w_, MPFR_RNDN);
          break;
        case Formula::kReal:  // r^N (cos N theta, sin N theta)
          mpfr_sqrt(t_, s_, MPFR_RNDN);
          mpfr_pow(m_, t_, a_(a), MPFR_RNDN);
          mpfr_atan2(u_, y_, x_, MPFR_RNDN);
          mpfr_mul_d(u_, u_, a, MPFR_RNDN);
          mpfr_sin_cos(v_, w_, u_, MPFR_RNDN);
          mpfr_mul(x_, w_, m_, MPFR_RNDN);
          mpfr_mul(y_, v_, m_, MPFR_RNDN);
          break;
        case Formula::kComplex:  // exp(N log z)
          mpfr_log(t_, s_, MPFR_RNDN);
          mpfr_div_2ui(t_, t_, 1, MPFR_RNDN);
          mpfr_atan2(u_, y_, x_, MPFR_RNDN);
          mpfr_mul_d(v_, t_, a, MPFR_RNDN);
          mpfr_mul_d(w_, u_, b, MPFR_RNDN);
          mpfr_sub(v_, v_, w_, MPFR_RNDN);
          mpfr_exp(m_, v_, MPFR_RNDN);
          mpfr_mul_d(v_, u_, a, MPFR_RNDN);
          mpfr_mul_d(w_, t_, b, MPFR_RNDN);
          mpfr_add(v_, v_, w_, MPFR_RNDN);
          mpfr_sin_cos(t_, u_, v_, MPFR_RNDN);
          mpfr_mul(x_, u_, m_, MPFR_RNDN);
          mpfr_mul(y_, t_, m_, MPFR_RNDN);
          break;
        case Formula::kBarnsley1:  // (z -+ 1) c
          if (mpfr_sgn(x_) >= 0) {
            mpfr_sub_ui(x_, x_, 1, MPFR_RNDN);
          } else {
            mpfr_add_ui(x_, x_, 1, MPFR_RNDN);
          }
          mpfr_mul(t_, x_, cx_, MPFR_RNDN);
          mpfr_mul(u_, y_, cy_, MPFR_RNDN);
          mpfr_mul(v_, x_, cy_, MPFR_RNDN);
          mpfr_mul(w_, y_, cx_, MPFR_RNDN);
          mpfr_sub(x_, t_, u_, MPFR_RNDN);
          mpfr_add(y_, v_, w_, MPFR_RNDN);
          continue;             // c is already in
        case Formula::kVeiled:  // x^2 - y^2, (1 - sin s) s with s = 2xy
          mpfr_mul(t_, x_, y_, MPFR_RNDN);
          mpfr_mul_2ui(t_, t_, 1, MPFR_RNDN);
          mpfr_sin(u_, t_, MPFR_RNDN);
          mpfr_ui_sub(u_, 1, u_, MPFR_RNDN);
          mpfr_mul(y_, u_, t_, MPFR_RNDN);
          mpfr_sub(x_, x2_, y2_, MPFR_RNDN);
          break;
        case Formula::kQuadrix:  // handled by IterateQuadrix
          break;
      }
      mpfr_add(x_, x_, cx_, MPFR_RNDN);
      mpfr_add(y_, y_, cy_, MPFR_RNDN);
    }
    return steps;
  }

 private:
  // The same map in the same operations: x' = a + x (b + c x + d y) + y (e + f y)
  // and its twin for y', the factors of x and y as a multiply by an integer
  // and a division by 10.
  int IterateQuadrix(int steps) {
    const quadrix::QuadrixSettings code = QuadrixCode();
    mpfr_t k[6];
    for (int i = 0; i < 6; ++i) {
      mpfr_init2(k[i], mpfr_get_prec(x_));
      mpfr_set_d(k[i], code.coefficient[kQuadrixConstantTerms[i]], MPFR_RNDN);
    }
    long q[6];
    for (int i = 0; i < 6; ++i)
      q[i] = quadrix::CoefficientTenths(code.coefficient[kQuadrixFactors[i]]);
    int k0 = 0;
    for (; k0 < steps; ++k0) {
      mpfr_sqr(x2_, x_, MPFR_RNDN);
      mpfr_sqr(y2_, y_, MPFR_RNDN);
      mpfr_add(s_, x2_, y2_, MPFR_RNDN);
      if (mpfr_cmp_ui(s_, 10000) >= 0) break;
      for (int half = 0; half < 2; ++half) {
        mpfr_ptr out = half == 0 ? cx_ : cy_;
        const long* f = q + 3 * half;
        mpfr_mul_si(t_, x_, f[0], MPFR_RNDN);  // b + c x + d y
        mpfr_div_ui(t_, t_, 10, MPFR_RNDN);
        mpfr_add(t_, t_, k[3 * half + 1], MPFR_RNDN);
        mpfr_mul_si(u_, y_, f[1], MPFR_RNDN);
        mpfr_div_ui(u_, u_, 10, MPFR_RNDN);
        mpfr_add(t_, t_, u_, MPFR_RNDN);
        mpfr_mul_si(v_, y_, f[2], MPFR_RNDN);  // e + f y
        mpfr_div_ui(v_, v_, 10, MPFR_RNDN);
        mpfr_add(v_, v_, k[3 * half + 2], MPFR_RNDN);
        mpfr_mul(t_, t_, x_, MPFR_RNDN);
        mpfr_mul(v_, v_, y_, MPFR_RNDN);
        mpfr_add(out, t_, v_, MPFR_RNDN);
        mpfr_add(out, out, k[3 * half], MPFR_RNDN);
      }
      mpfr_swap(x_, cx_);
      mpfr_swap(y_, cy_);
    }
    for (mpfr_t& v : k) mpfr_clear(v);
    return k0;
  }

  std::array<mpfr_ptr, 13> All() {
    return {x_, y_, cx_, cy_, x2_, y2_, s_, t_, u_, v_, w_, m_, exponent_};
  }
  void SetFullBits(mpfr_ptr v, double value) {
    mpfr_set_d(v, value, MPFR_RNDN);
    mpfr_set_d(t_, kTail, MPFR_RNDN);
    mpfr_div_ui(t_, t_, 3, MPFR_RNDN);
    mpfr_add(v, v, t_, MPFR_RNDN);
  }
  mpfr_ptr a_(double a) {
    mpfr_set_d(exponent_, a, MPFR_RNDN);
    return exponent_;
  }

  Formula formula_;
  mpfr_t x_, y_, cx_, cy_, x2_, y2_, s_, t_, u_, v_, w_, m_, exponent_;
};

void Mpfr(benchmark::State& state, Formula formula) {
  const int n = int(state.range(0));
  const Setup setup = SetupFor(formula);
  const int steps = StepsFor(formula, n);
  MpfrOrbit orbit(formula, 64 * n);
  int count = 0;
  for (auto _ : state) {
    count = orbit.Iterate(setup, steps);
    benchmark::DoNotOptimize(count);
  }
  if (count != steps) state.SkipWithError("the orbit left");
  state.counters["per_s"] =
      benchmark::Counter(double(steps), benchmark::Counter::kIsIterationInvariantRate);
}

void RegisterAll() {
  const std::pair<const char*, Formula> formulas[] = {
      {"Zpower_cube", Formula::kCube},       {"Zpower_real", Formula::kReal},
      {"Zpower_complex", Formula::kComplex}, {"Sundry_barnsley1", Formula::kBarnsley1},
      {"Veiled", Formula::kVeiled},          {"Quadrix", Formula::kQuadrix}};
  for (const auto& [name, formula] : formulas) {
    for (int n : {4, 8, 16, 32, 64, 120}) {
      bench::Add(std::string("mpfr_") + name, Mpfr, formula)->Arg(n);
      bench::Add(name, Ours, formula)->Arg(n);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  RegisterAll();
  bench::PeerRatioReporter reporter({{"Zpower_cube", "mpfr_Zpower_cube"},
                                     {"Zpower_real", "mpfr_Zpower_real"},
                                     {"Zpower_complex", "mpfr_Zpower_complex"},
                                     {"Sundry_barnsley1", "mpfr_Sundry_barnsley1"},
                                     {"Veiled", "mpfr_Veiled"},
                                     {"Quadrix", "mpfr_Quadrix"}},
                                    "vs_mpfr");
  return bench::RunComparison(argc, argv, reporter);
}
