// The plug-ins' fixed-point transcendental functions beside MPFR's functions at
// the same precision (64n bits), at the word counts the plug-ins meet. Each of
// our rows prints after its MPFR row with vs_mpfr = our time over MPFR's.
//
// Ours includes the copy of the argument that a caller makes for the functions
// that work in their argument (FixedExp, FixedLog): that is how the plug-ins
// call them. The series and their lengths are fixed by the formulas' last
// bits; MPFR is free to choose its algorithm (argument reduction by squaring,
// binary splitting) and its working precision.
#include <mpfr.h>

#include <cstring>
#include <string>

#include "plugins/shell/FixedTranscendentals.h"
#include "support/PeerComparison.h"

namespace {

using engine::FixedNumber;

constexpr int kWordCounts[] = {4, 5, 8, 16, 32, 64, 120};

enum class Function { kExp, kLog, kSinCos, kArcTan };

// Arguments inside each series' own range, so that the rows time the series
// and not a reduction: exp without powers of e, log with one factor 1/e.
double ArgumentFor(Function f) {
  switch (f) {
    case Function::kExp:
      return 1.2345;
    case Function::kLog:
      return 2.5;
    case Function::kSinCos:
      return 0.7;
    case Function::kArcTan:
      return 0.6;
  }
  return 0;
}

FixedNumber Argument(Function f, int n) {
  FixedNumber x;
  x.count = n;
  x.FromDouble(ArgumentFor(f));
  return x;
}

void Ours(benchmark::State& state, Function f) {
  const int n = int(state.range(0));
  const FixedNumber x = Argument(f, n);
  FixedNumber work, out, other;
  for (auto _ : state) {
    switch (f) {
      case Function::kExp:
        work.count = n;
        std::memcpy(work.Value(), x.Value(), sizeof(FixedNumber::Word) * n);
        pluginshell::FixedExp(out, work);
        break;
      case Function::kLog:
        work.count = n;
        std::memcpy(work.Value(), x.Value(), sizeof(FixedNumber::Word) * n);
        pluginshell::FixedLog(out, work);
        break;
      case Function::kSinCos:
        pluginshell::FixedSinCos(x, out, other);
        break;
      case Function::kArcTan:
        pluginshell::FixedArcTan(out, x);
        break;
    }
    benchmark::DoNotOptimize(out.words[FixedNumber::kMaxWords - 1]);
    benchmark::ClobberMemory();
  }
}

void Mpfr(benchmark::State& state, Function f) {
  const int n = int(state.range(0));
  mpfr_t x, out, other;
  mpfr_inits2(64 * n, x, out, other, static_cast<mpfr_ptr>(nullptr));
  mpfr_set_d(x, ArgumentFor(f), MPFR_RNDN);
  for (auto _ : state) {
    switch (f) {
      case Function::kExp:
        mpfr_exp(out, x, MPFR_RNDZ);
        break;
      case Function::kLog:
        mpfr_log(out, x, MPFR_RNDZ);
        break;
      case Function::kSinCos:
        mpfr_sin_cos(other, out, x, MPFR_RNDZ);
        break;
      case Function::kArcTan:
        mpfr_atan(out, x, MPFR_RNDZ);
        break;
    }
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  mpfr_clears(x, out, other, static_cast<mpfr_ptr>(nullptr));
}

}  // namespace

int main(int argc, char** argv) {
  const std::pair<const char*, Function> functions[] = {{"Exp", Function::kExp},
                                                        {"Log", Function::kLog},
                                                        {"SinCos", Function::kSinCos},
                                                        {"ArcTan", Function::kArcTan}};
  std::map<std::string, std::string> peers;
  for (const auto& [name, f] : functions) {
    const std::string ours = name, peer = std::string("Mpfr") + name;
    peers[ours] = peer;
    for (int n : kWordCounts) {
      bench::Add(peer, Mpfr, f)->Arg(n)->Unit(benchmark::kMicrosecond);
      bench::Add(ours, Ours, f)->Arg(n)->Unit(benchmark::kMicrosecond);
    }
  }
  bench::PeerRatioReporter reporter(peers, "vs_mpfr");
  return bench::RunComparison(argc, argv, reporter);
}
