// The classic set plug-in's point functions, each beside its peer. Every
// benchmark iteration runs ours and the peers once each, one after the other,
// and each keeps its fastest time: side by side they meet the machine in the
// same state, and the fastest run is the one least disturbed by the rest of it.
// The time column is ours; the counters are from the fastest runs.
//
// Double path (per second: iterations or points):
//   FloatLoop: a point that never escapes, against a plain loop without the
//     blocks of eight (vs_plain = our time over the plain loop's);
//   FloatView: a 1024x768 view of the whole set, limit 1000, with the in-set
//     shortcuts and without them (vs_plain = our time over the time without).
//
// Fixed path, MandelbrotIterateFixed<n>, on an orbit that neither escapes nor
// settles on a cycle (per second: iterations):
//   vs_mpfr: our time over that of the same orbit iterated with MPFR at 64n
//     bits (two squares and a product an iteration);
//   vs_3sqrlo: our time over that of three GMP short squares of n words
//     (mpn_sqrlo, the same work as three of our high-half squares) an
//     iteration: the squares alone, without anything else an iteration does.
#include <benchmark/benchmark.h>
#include <gmp.h>
#include <mpfr.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "plugins/mandelbrot/MandelbrotFloat.h"
#include "plugins/mandelbrot/MandelbrotIterateFixed.h"
#include "support/SideBySide.h"

// In GMP's library, not in its header.
extern "C" void __gmpn_sqrlo(mp_ptr, mp_srcptr, mp_size_t);

namespace {

using fixmath::Word;

// ---------------------------------------------------------------------------
// Double path.

constexpr int kLoopIterations = 1000000;

int PlainLoop(double zx, double zy, double cx, double cy, double bailout, int maxIterations) {
  double x2 = zx * zx, y2 = zy * zy;
  int k = 0;
  while (k < maxIterations && bailout > x2 + y2) {
    zy = (zy * zx) * 2 + cy;
    zx = (x2 - y2) + cx;
    x2 = zx * zx;
    y2 = zy * zy;
    ++k;
  }
  return k;
}

// c = -0.1 + 0.1i lies inside the main cardioid: every step runs.
void FloatLoop(benchmark::State& state) {
  bench::SideBySide<2> timer;
  double c = -0.1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(c);
    state.SetIterationTime(timer.Time(0, [&] {
      benchmark::DoNotOptimize(
          mandelbrot::MandelbrotIterateFloat(c, 0.1, c, 0.1, 4.0, kLoopIterations));
    }));
    timer.Time(1,
               [&] { benchmark::DoNotOptimize(PlainLoop(c, 0.1, c, 0.1, 4.0, kLoopIterations)); });
  }
  state.counters["per_s"] = kLoopIterations / timer.Fastest(0);
  state.counters["vs_plain"] = timer.Fastest(0) / timer.Fastest(1);
}

// The whole set, -2.5..1 by -1.3125..1.3125.
long CountView(bool shortcuts) {
  constexpr int kWidth = 1024, kHeight = 768;
  long total = 0;
  for (int row = 0; row < kHeight; ++row) {
    for (int column = 0; column < kWidth; ++column) {
      engine::CalcFloatRecord request;
      request.maxIterations = 1000;
      request.wantFinalZ = shortcuts ? 0 : 1;  // final z asked for: no shortcuts
      request.x = request.seedX = -2.5 + column * (3.5 / kWidth);
      request.y = request.seedY = -1.3125 + row * (2.625 / kHeight);
      total += mandelbrot::CountPointFloat(request);
    }
  }
  return total;
}

void FloatView(benchmark::State& state) {
  bench::SideBySide<2> timer;
  for (auto _ : state) {
    state.SetIterationTime(timer.Time(0, [] { benchmark::DoNotOptimize(CountView(true)); }));
    timer.Time(1, [] { benchmark::DoNotOptimize(CountView(false)); });
  }
  state.counters["per_s"] = 1024 * 768 / timer.Fastest(0);
  state.counters["plain_per_s"] = 1024 * 768 / timer.Fastest(1);
  state.counters["vs_plain"] = timer.Fastest(0) / timer.Fastest(1);
}

// ---------------------------------------------------------------------------
// Fixed path.

using WordCounts = std::integer_sequence<int, 2, 3, 4, 5, 6, 7, 8, 16, 24, 32, 33, 40, 48, 52, 56,
                                         64, 70, 71, 80, 90, 100, 101, 110, 120>;

// An orbit in the Siegel disc of c = -0.3905408702184 - 0.5867879073469i (the
// golden-mean rotation about the fixed point -0.3687 - 0.3377i): it circles the
// fixed point for ever without settling, so n words come back to no earlier
// point for far longer than this, and both coordinates keep every bit busy.
// A timed run is about a millisecond of it, short enough to run undisturbed
// now and then on a busy machine.
constexpr int FixedIterations(int n) {
  return std::clamp(200000 / (n * n), 100, 20000);
}
constexpr double kSiegelCx = -0.3905408702184, kSiegelCy = -0.5867879073469;
constexpr double kStartX = -0.2687, kStartY = -0.3377;

std::vector<Word> Working(double value, int n) {
  std::vector<Word> words(n, 0);
  const bool negative = value < 0;
  const double magnitude = negative ? -value : value;
  words[n - 1] = Word(magnitude * 0x1p61);
  if (negative) {
    for (Word& w : words) w = ~w;
    for (Word& w : words) {
      if (++w != 0) break;
    }
  }
  return words;
}

// The same orbit with MPFR, as an arbitrary-precision explorer iterates it.
class MpfrOrbit {
 public:
  explicit MpfrOrbit(int n) {
    for (mpfr_ptr v : {x_, y_, cx_, cy_, x2_, y2_, xy_, sum_}) mpfr_init2(v, 64 * n);
    mpfr_set_d(cx_, kSiegelCx, MPFR_RNDN);
    mpfr_set_d(cy_, kSiegelCy, MPFR_RNDN);
  }
  MpfrOrbit(const MpfrOrbit&) = delete;
  MpfrOrbit& operator=(const MpfrOrbit&) = delete;
  ~MpfrOrbit() {
    for (mpfr_ptr v : {x_, y_, cx_, cy_, x2_, y2_, xy_, sum_}) mpfr_clear(v);
  }

  int Iterate(int maxIterations) {
    mpfr_set_d(x_, kStartX, MPFR_RNDN);
    mpfr_set_d(y_, kStartY, MPFR_RNDN);
    for (int k = 0; k < maxIterations; ++k) {
      mpfr_sqr(x2_, x_, MPFR_RNDN);
      mpfr_sqr(y2_, y_, MPFR_RNDN);
      mpfr_add(sum_, x2_, y2_, MPFR_RNDN);
      if (mpfr_cmp_ui(sum_, 4) >= 0) return k;
      mpfr_mul(xy_, x_, y_, MPFR_RNDN);
      mpfr_sub(x_, x2_, y2_, MPFR_RNDN);
      mpfr_add(x_, x_, cx_, MPFR_RNDN);
      mpfr_mul_2ui(y_, xy_, 1, MPFR_RNDN);
      mpfr_add(y_, y_, cy_, MPFR_RNDN);
    }
    return maxIterations;
  }

 private:
  mpfr_t x_, y_, cx_, cy_, x2_, y2_, xy_, sum_;
};

template <int N>
void Fixed(benchmark::State& state) {
  const std::vector<Word> x = Working(kStartX, N), y = Working(kStartY, N),
                          cx = Working(kSiegelCx, N), cy = Working(kSiegelCy, N);
  // Three GMP short squares of magnitudes like the routine's, each into an
  // array of its own.
  const std::vector<Word> a = Working(1.2345, N), b = Working(0.987, N), s = Working(0.2475, N);
  std::vector<Word> t(N), u(N), v(N);
  auto sqrlo = [](std::vector<Word>& square, const std::vector<Word>& source) {
    __gmpn_sqrlo(reinterpret_cast<mp_ptr>(square.data()),
                 reinterpret_cast<mp_srcptr>(source.data()), N);
  };
  constexpr int kFixedIterations = FixedIterations(N);
  MpfrOrbit mpfr(N);
  bench::SideBySide<3> timer;
  int count = 0, mpfrCount = 0;
  for (auto _ : state) {
    state.SetIterationTime(timer.Time(0, [&] {
      count = mandelbrot::MandelbrotIterateFixed<N>(x.data(), y.data(), cx.data(), cy.data(),
                                                    kFixedIterations);
    }));
    timer.Time(1, [&] {
      for (int k = 0; k < kFixedIterations; ++k) {
        sqrlo(t, a);
        sqrlo(u, b);
        sqrlo(v, s);
        benchmark::ClobberMemory();
      }
    });
    timer.Time(2, [&] { mpfrCount = mpfr.Iterate(kFixedIterations); });
  }
  if (count != kFixedIterations || mpfrCount != kFixedIterations) {
    state.SkipWithError("the orbit escaped or repeated");
  }
  state.counters["per_s"] = kFixedIterations / timer.Fastest(0);
  state.counters["mpfr_per_s"] = kFixedIterations / timer.Fastest(2);
  state.counters["vs_mpfr"] = timer.Fastest(0) / timer.Fastest(2);
  state.counters["vs_3sqrlo"] = timer.Fastest(0) / timer.Fastest(1);
}

// A fixed number of rounds, since each round also runs the far slower MPFR loop.
template <int... N>
void RegisterFixed(std::integer_sequence<int, N...>) {
  (benchmark::RegisterBenchmark(("Fixed/" + std::to_string(N)).c_str(), Fixed<N>)
       ->UseManualTime()
       ->Unit(benchmark::kMillisecond)
       ->Iterations(100),
   ...);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RegisterBenchmark("FloatLoop", FloatLoop)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("FloatView", FloatView)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(5);
  RegisterFixed(WordCounts{});
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
