// The high-half kernels against GMP's full products at the same word counts, in
// one run: each row shows ns per call, ns per word product (the kernels' own
// counts, n^2 and n(n+1)/2 schoolbook products for mpn_mul_n and mpn_sqr), and
// the time as a fraction of the GMP peer's (vs_gmp). The kernels form about half
// of the peers' products, so about half of their time is the aim.
//
//   build/bench/fixmath_kernel_bench --benchmark_repetitions=9
//       --benchmark_report_aggregates_only=true     # compare the _min rows
#include <benchmark/benchmark.h>
#include <gmp.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "fixmath/FixedMultiplyKernel.h"
#include "fixmath/FixedSquareKernel.h"

namespace {

using fixmath::Word;
using Words = std::vector<Word>;

static_assert(sizeof(mp_limb_t) == sizeof(Word));

using WordCounts = std::integer_sequence<int, 2, 4, 8, 16, 32, 33, 48, 64, 70, 71, 100, 101, 120>;

Words RandomWords(int n, unsigned seed) {
  std::mt19937_64 random(seed);
  Words w(n);
  for (Word& x : w) x = random();
  return w;
}

mp_limb_t* Limbs(Words& w) {
  return reinterpret_cast<mp_limb_t*>(w.data());
}

void SetProducts(benchmark::State& state, double products) {
  state.counters["products"] = benchmark::Counter(products);
}

template <int N>
void MultiplyKernel(benchmark::State& state) {
  Words a = RandomWords(N, 1);
  const Words b = RandomWords(N, 2);
  // In place, as the callers use it; the kernel's time does not depend on the values.
  for (auto _ : state) {
    fixmath::FixedMultiplyKernel<N>(a.data(), b.data());
    benchmark::ClobberMemory();
  }
  SetProducts(state, N * (N + 1) / 2);
}

template <int N>
void SquareKernel(benchmark::State& state) {
  Words destination(N);
  const Words source = RandomWords(N, 3);
  for (auto _ : state) {
    fixmath::FixedSquareKernel<N>(destination.data(), source.data());
    benchmark::ClobberMemory();
  }
  SetProducts(state, (N + 1) * (N + 1) / 4);
}

void GmpMultiply(benchmark::State& state, int n) {
  Words a = RandomWords(n, 1), b = RandomWords(n, 2), product(2 * n);
  for (auto _ : state) {
    mpn_mul_n(Limbs(product), Limbs(a), Limbs(b), n);
    benchmark::ClobberMemory();
  }
  SetProducts(state, double(n) * n);
}

void GmpSquare(benchmark::State& state, int n) {
  Words a = RandomWords(n, 3), square(2 * n);
  for (auto _ : state) {
    mpn_sqr(Limbs(square), Limbs(a), n);
    benchmark::ClobberMemory();
  }
  SetProducts(state, n * (n + 1) / 2);
}

// Each kernel runs right after its GMP peer, so that both meet the machine in
// the same state and the peer's time is known when the kernel's row is printed.
// With --benchmark_repetitions, the fastest repetition is the one least
// disturbed by whatever else runs on the machine.
double Fastest(const std::vector<double>& times) {
  return *std::min_element(times.begin(), times.end());
}

template <class... Args>
void Add(const std::string& name, Args&&... args) {
  benchmark::RegisterBenchmark(name.c_str(), std::forward<Args>(args)...)
      ->ComputeStatistics("min", Fastest);
}

template <int N>
void Register() {
  const std::string n = "/" + std::to_string(N);
  Add("mpn_mul_n" + n, GmpMultiply, N);
  Add("FixedMultiplyKernel" + n, MultiplyKernel<N>);
  Add("mpn_sqr" + n, GmpSquare, N);
  Add("FixedSquareKernel" + n, SquareKernel<N>);
}

template <int... N>
void RegisterAll(std::integer_sequence<int, N...>) {
  (Register<N>(), ...);
}

const std::map<std::string, std::string> kPeers{{"FixedMultiplyKernel", "mpn_mul_n"},
                                                {"FixedSquareKernel", "mpn_sqr"}};

// Turns the product count into ns per product and adds the ratio to the peer.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> shown = runs;
    for (Run& run : shown) {
      const std::string name = run.benchmark_name();
      const double nanoseconds = run.GetAdjustedRealTime();
      const auto products = run.counters.find("products");
      if (products != run.counters.end()) {
        run.counters["ns/product"] = benchmark::Counter(nanoseconds / products->second.value);
        run.counters.erase(products);
      }
      const std::size_t slash = name.find('/');
      const auto peer = kPeers.find(name.substr(0, slash));
      if (peer == kPeers.end()) {
        peerNanoseconds_[name] = nanoseconds;
        run.counters["vs_gmp"] = benchmark::Counter(1.0);  // one header for all rows
      } else if (auto found = peerNanoseconds_.find(peer->second + name.substr(slash));
                 found != peerNanoseconds_.end()) {
        run.counters["vs_gmp"] = benchmark::Counter(nanoseconds / found->second);
      }
    }
    ConsoleReporter::ReportRuns(shown);
  }

 private:
  std::map<std::string, double> peerNanoseconds_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RegisterAll(WordCounts{});
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
