// The classic set plug-in's point functions, each beside its peer in the same
// run.
//
// Double path: iterations per second of a point that never escapes against a
// plain loop without the blocks of eight (vs_peer), and points per second over
// a 1024x768 view of the whole set with the in-set shortcuts against the same
// view without them.
//
// Fixed path: iterations per second of MandelbrotIterateFixed<n> on an orbit
// that neither escapes nor settles on a cycle, beside the same orbit iterated
// with MPFR at the same precision (vs_peer: our time over MPFR's) and beside
// three calls of the square kernel of n words, the floor of one iteration
// (vs_3sq: our time per iteration over three squares').
#include <benchmark/benchmark.h>
#include <mpfr.h>

#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "fixmath/FixedSquareKernel.h"
#include "plugins/mandelbrot/MandelbrotFloat.h"
#include "plugins/mandelbrot/MandelbrotIterateFixed.h"

namespace {

using fixmath::Word;

// Items (iterations or points) per run of a benchmark: the rows show items per
// second, and the ratios compare time per item.
void SetItems(benchmark::State& state, double itemsPerRun) {
  state.SetItemsProcessed(std::int64_t(state.iterations() * itemsPerRun));
  state.counters["items_per_run"] = itemsPerRun;
}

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
template <int (*Iterate)(double, double, double, double, double, int)>
void FloatLoop(benchmark::State& state) {
  double c = -0.1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(c);
    benchmark::DoNotOptimize(Iterate(c, 0.1, c, 0.1, 4.0, kLoopIterations));
  }
  SetItems(state, kLoopIterations);
}

// The whole set, -2.5..1 by -1.3125..1.3125, 1024x768 pixels, limit 1000.
void FloatView(benchmark::State& state, bool shortcuts) {
  constexpr int kWidth = 1024, kHeight = 768;
  for (auto _ : state) {
    long total = 0;
    for (int row = 0; row < kHeight; ++row) {
      for (int column = 0; column < kWidth; ++column) {
        CalcFloatRecord request;
        request.maxIterations = 1000;
        request.wantFinalZ = shortcuts ? 0 : 1;  // final z asked for: no shortcuts
        request.x = request.seedX = -2.5 + column * (3.5 / kWidth);
        request.y = request.seedY = -1.3125 + row * (2.625 / kHeight);
        total += mandelbrot::CountPointFloat(request);
      }
    }
    benchmark::DoNotOptimize(total);
  }
  SetItems(state, kWidth * kHeight);
}

// ---------------------------------------------------------------------------
// Fixed path.

using WordCounts = std::integer_sequence<int, 2, 3, 4, 8, 16, 32, 33, 64, 70, 71, 100, 120>;

// An orbit in the Siegel disc of c = -0.3905408702184 - 0.5867879073469i (the
// golden-mean rotation about the fixed point -0.3687 - 0.3377i): it circles the
// fixed point for ever without settling, so n words come back to no earlier
// point for far longer than this, and both coordinates keep every bit busy.
constexpr int kFixedIterations = 20000;
constexpr double kSiegelCx = -0.3905408702184, kSiegelCy = -0.5867879073469;
constexpr double kStartX = -0.2687, kStartY = -0.3377;

std::vector<Word> Working(double value, int n) {
  std::vector<Word> words(n, 0);
  const bool negative = value < 0;
  const double magnitude = negative ? -value : value;
  words[n - 1] = Word(magnitude * 0x1p61);
  if (negative) {
    for (Word& w : words) w = ~w;
    for (Word& w : words)
      if (++w != 0) break;
  }
  return words;
}

template <int N>
void Fixed(benchmark::State& state) {
  const std::vector<Word> x = Working(kStartX, N), y = Working(kStartY, N),
                          cx = Working(kSiegelCx, N), cy = Working(kSiegelCy, N);
  int count = 0;
  for (auto _ : state) {
    count = mandelbrot::MandelbrotIterateFixed<N>(x.data(), y.data(), cx.data(), cy.data(),
                                                  kFixedIterations);
    benchmark::DoNotOptimize(count);
  }
  if (count != kFixedIterations) state.SkipWithError("the orbit escaped or repeated");
  SetItems(state, kFixedIterations);
}

// The same orbit with MPFR at 64n bits: two squares and a product an
// iteration, the escape test on x^2 + y^2.
void Mpfr(benchmark::State& state, int n) {
  const mpfr_prec_t precision = 64 * n;
  mpfr_t x, y, cx, cy, x2, y2, xy, sum;
  for (mpfr_ptr v : {x, y, cx, cy, x2, y2, xy, sum}) mpfr_init2(v, precision);
  mpfr_set_d(cx, kSiegelCx, MPFR_RNDN);
  mpfr_set_d(cy, kSiegelCy, MPFR_RNDN);
  int count = 0;
  for (auto _ : state) {
    mpfr_set_d(x, kStartX, MPFR_RNDN);
    mpfr_set_d(y, kStartY, MPFR_RNDN);
    for (count = 0; count < kFixedIterations; ++count) {
      mpfr_sqr(x2, x, MPFR_RNDN);
      mpfr_sqr(y2, y, MPFR_RNDN);
      mpfr_add(sum, x2, y2, MPFR_RNDN);
      if (mpfr_cmp_ui(sum, 4) >= 0) break;
      mpfr_mul(xy, x, y, MPFR_RNDN);
      mpfr_sub(x, x2, y2, MPFR_RNDN);
      mpfr_add(x, x, cx, MPFR_RNDN);
      mpfr_mul_2ui(y, xy, 1, MPFR_RNDN);
      mpfr_add(y, y, cy, MPFR_RNDN);
    }
    benchmark::DoNotOptimize(count);
  }
  for (mpfr_ptr v : {x, y, cx, cy, x2, y2, xy, sum}) mpfr_clear(v);
  if (count != kFixedIterations) state.SkipWithError("the orbit escaped");
  SetItems(state, kFixedIterations);
}

// Three squares, the work of one iteration beyond its word passes, called as
// the routine calls them: one in place, two from one array into another, none
// waiting for another's result.
template <int N>
void ThreeSquares(benchmark::State& state) {
  std::vector<Word> x = Working(-1.2345, N), y = Working(0.987, N), s = Working(-0.2475, N), t(N),
                    u(N);
  for (auto _ : state) {
    fixmath::FixedSquareKernel<N>(x.data(), x.data());
    fixmath::FixedSquareKernel<N>(t.data(), y.data());
    fixmath::FixedSquareKernel<N>(u.data(), s.data());
    benchmark::ClobberMemory();
  }
  SetItems(state, 1);
}

// ---------------------------------------------------------------------------
// Registration and the ratios.

double Fastest(const std::vector<double>& times) {
  return *std::min_element(times.begin(), times.end());
}

template <class... Args>
void Add(const std::string& name, Args&&... args) {
  benchmark::RegisterBenchmark(name.c_str(), std::forward<Args>(args)...)
      ->ComputeStatistics("min", Fastest)
      ->Unit(benchmark::kMicrosecond);
}

template <int N>
void RegisterFixed() {
  const std::string n = "/" + std::to_string(N);
  Add("ThreeSquares" + n, ThreeSquares<N>);
  Add("Mpfr" + n, Mpfr, N);
  Add("Fixed" + n, Fixed<N>);
}

template <int... N>
void RegisterAllFixed(std::integer_sequence<int, N...>) {
  (RegisterFixed<N>(), ...);
}

// Each row and the row it is compared with; the peer runs first.
const std::map<std::string, std::string> kPeers{
    {"FloatLoop", "PlainLoop"}, {"FloatView/shortcuts", "FloatView/plain"}, {"Fixed", "Mpfr"}};

// Adds to each row its time per item over its peer's (vs_peer) and, for the
// fixed routines, its time per iteration over three squares of the same n
// (vs_3sq). With --benchmark_repetitions the "_min" rows are the ones to read:
// the fastest repetition is the one least disturbed by the rest of the machine.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(isatty(1) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> shown = runs;
    for (Run& run : shown) {
      const auto items = run.counters.find("items_per_run");
      if (items == run.counters.end()) continue;
      const double perItem = run.GetAdjustedRealTime() / items->second.value;
      run.counters.erase(items);
      // Rows are compared with their peer's row of the same kind (a single
      // run, or the same aggregate of repetitions).
      const std::string name = run.run_name.str();
      const std::string kind = "_" + run.aggregate_name;
      perItem_[name + kind] = perItem;
      const std::size_t slash = name.find('/');
      const std::string family = name.substr(0, slash);
      const std::string suffix = slash == std::string::npos ? "" : name.substr(slash);
      std::string peer;
      if (kPeers.count(name)) {
        peer = kPeers.at(name);
      } else if (kPeers.count(family)) {
        peer = kPeers.at(family) + suffix;
      }
      if (auto found = perItem_.find(peer + kind); found != perItem_.end()) {
        run.counters["vs_peer"] = benchmark::Counter(perItem / found->second);
      }
      if (family == "Fixed") {
        if (auto found = perItem_.find("ThreeSquares" + suffix + kind); found != perItem_.end()) {
          run.counters["vs_3sq"] = benchmark::Counter(perItem / found->second);
        }
      }
    }
    ConsoleReporter::ReportRuns(shown);
  }

 private:
  std::map<std::string, double> perItem_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Add("PlainLoop", FloatLoop<PlainLoop>);
  Add("FloatLoop", FloatLoop<mandelbrot::MandelbrotIterateFloat>);
  Add("FloatView/plain", FloatView, false);
  Add("FloatView/shortcuts", FloatView, true);
  RegisterAllFixed(WordCounts{});
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
