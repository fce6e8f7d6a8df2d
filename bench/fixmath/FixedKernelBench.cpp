// The high-half kernels beside the same work by GMP and beside their own
// column-sum (schoolbook) form, at n = 2, 4, 8 and every n from 16 to 120. The
// table gives the time a call of each and our time over each peer's:
//
//   multiply: FixedMultiplyKernel<n> against mpn_mullo_n on the operands with
//     their words reversed. Our columns n-1 .. 2n-2 pair the same words as
//     mullo's columns 0 .. n-1 of the reversed operands, so both form the same
//     n(n+1)/2 word products (each, in its edge column, by one half only):
//     the same work;
//   square: FixedSquareKernel<n> against mpn_sqrlo, likewise;
//   schoolbook: the kernels' column-sum form (fixmath_schoolbook), which is
//     the kernel itself below the counts at which the kernels split.
//
// Each benchmark iteration times a burst of calls of each of the three in
// turn (a few microseconds each), and each keeps its fastest burst over all
// iterations and repetitions: on a busy machine a short burst is seldom
// interrupted, so the fastest is close to the undisturbed time, and the three
// meet the machine in the same state. Every timed multiply copies its operand
// into place first, the GMP call too, so that each call sees the same values.
// mpn_mullo_n and mpn_sqrlo are in GMP's library but not in its header.
#include <benchmark/benchmark.h>
#include <gmp.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "fixmath/FixedMultiplyKernel.h"
#include "fixmath/FixedSquareKernel.h"
#include "fixmath/SchoolbookKernels.h"
#include "support/PeerComparison.h"
#include "support/SideBySide.h"

extern "C" {
void __gmpn_mullo_n(mp_ptr, mp_srcptr, mp_srcptr, mp_size_t);
void __gmpn_sqrlo(mp_ptr, mp_srcptr, mp_size_t);
}

namespace {

using fixmath::Word;
using Words = std::vector<Word>;

static_assert(sizeof(mp_limb_t) == sizeof(Word));

Words RandomWords(int n, unsigned seed) {
  std::mt19937_64 random(seed);
  Words w(n);
  for (Word& x : w) x = random();
  return w;
}

Words Reversed(Words w) {
  std::reverse(w.begin(), w.end());
  return w;
}

mp_limb_t* Limbs(Words& w) {
  return reinterpret_cast<mp_limb_t*>(w.data());
}

const mp_limb_t* Limbs(const Words& w) {
  return reinterpret_cast<const mp_limb_t*>(w.data());
}

// Calls in a timed burst: about three microseconds of work.
constexpr int BurstCalls(int n) {
  return std::clamp(12000 / (n * n), 1, 64);
}

// Times a burst of `calls` runs of each alternative per iteration and reports
// each one's fastest time a call in nanoseconds (counters named as `names`).
template <class... Runs>
void TimeSideBySide(benchmark::State& state, int calls, const std::array<const char*, 3>& names,
                    Runs... runs) {
  bench::SideBySide<3> timer;
  for (auto _ : state) {
    int which = 0;
    (timer.Time(which++,
                [&] {
                  for (int i = 0; i < calls; ++i) {
                    runs();
                    benchmark::ClobberMemory();
                  }
                }),
     ...);
  }
  for (int i = 0; i < 3; ++i) state.counters[names[i]] = timer.Fastest(i) / calls * 1e9;
}

template <int N>
void Multiply(benchmark::State& state) {
  const Words a = RandomWords(N, 1), b = RandomWords(N, 2);
  const Words aReversed = Reversed(a), bReversed = Reversed(b);
  Words p(N), q(N), mullo(N);
  TimeSideBySide(
      state, BurstCalls(N), {"ours", "gmp", "schoolbook"},
      [&] {
        std::memcpy(p.data(), a.data(), N * sizeof(Word));
        fixmath::FixedMultiplyKernel<N>(p.data(), b.data());
      },
      [&] {
        std::memcpy(q.data(), aReversed.data(), N * sizeof(Word));
        __gmpn_mullo_n(Limbs(mullo), Limbs(q), Limbs(bReversed), N);
      },
      [&] {
        std::memcpy(p.data(), a.data(), N * sizeof(Word));
        fixmath::SchoolbookMultiplyKernel<N>(p.data(), b.data());
      });
}

template <int N>
void Square(benchmark::State& state) {
  const Words source = RandomWords(N, 3), sourceReversed = Reversed(source);
  Words destination(N), square(N);
  TimeSideBySide(
      state, BurstCalls(N), {"ours", "gmp", "schoolbook"},
      [&] { fixmath::FixedSquareKernel<N>(destination.data(), source.data()); },
      [&] { __gmpn_sqrlo(Limbs(square), Limbs(sourceReversed), N); },
      [&] { fixmath::SchoolbookSquareKernel<N>(destination.data(), source.data()); });
}

template <int N>
void Register() {
  const std::string n = "/" + std::to_string(N);
  bench::Add("multiply" + n, Multiply<N>)->Iterations(100);
  bench::Add("square" + n, Square<N>)->Iterations(100);
}

template <int... N>
void RegisterAll(std::integer_sequence<int, N...>) {
  (Register<N>(), ...);
}

template <int... I>
void RegisterFrom16(std::integer_sequence<int, I...>) {
  (Register<16 + I>(), ...);
}

// Prints one line a word count: each alternative's fastest time a call over
// all repetitions, and the ratios of those.
class KernelTableReporter : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context& context) override {
    PrintBasicContext(&GetErrorStream(), context);
    return true;
  }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // Single runs, or across repetitions the least of each counter.
      if (run.error_occurred) continue;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "min") continue;
      const std::string name = run.run_name.str();
      const std::size_t slash = name.find('/');
      const int n = std::stoi(name.substr(slash + 1));
      for (const auto& [counter, value] : run.counters) {
        double& fastest = times_[n][name.substr(0, slash) + "." + counter];
        if (fastest == 0 || value.value < fastest) fastest = value.value;
      }
    }
  }

  void Finalize() override {
    std::printf("ns a call (fastest burst) and our time over the peer's\n");
    std::printf("%4s | %9s %9s %9s %6s %6s | %9s %9s %9s %6s %6s\n", "n", "multiply", "mullo_n",
                "school", "/gmp", "/schl", "square", "sqrlo", "school", "/gmp", "/schl");
    for (auto& [n, row] : times_) {
      const double mul = row["multiply.ours"], mullo = row["multiply.gmp"],
                   mulSchool = row["multiply.schoolbook"];
      const double sqr = row["square.ours"], sqrlo = row["square.gmp"],
                   sqrSchool = row["square.schoolbook"];
      std::printf("%4d | %9.1f %9.1f %9.1f %6.3f %6.3f | %9.1f %9.1f %9.1f %6.3f %6.3f\n", n, mul,
                  mullo, mulSchool, mul / mullo, mul / mulSchool, sqr, sqrlo, sqrSchool,
                  sqr / sqrlo, sqr / sqrSchool);
    }
    std::fflush(stdout);
  }

 private:
  std::map<int, std::map<std::string, double>> times_;
};

}  // namespace

int main(int argc, char** argv) {
  RegisterAll(std::integer_sequence<int, 2, 4, 8>{});
  RegisterFrom16(std::make_integer_sequence<int, fixmath::kMaxKernelWords - 15>{});
  KernelTableReporter reporter;
  return bench::RunComparison(argc, argv, reporter);
}
