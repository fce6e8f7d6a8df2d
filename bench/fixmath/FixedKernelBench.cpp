// The high-half kernels against GMP's full products at the same word counts, in
// one run: each row shows the time per call, the time per word product
// (s/product: the kernels' own counts, n^2 and n(n+1)/2 schoolbook products for
// mpn_mul_n and mpn_sqr), and the time as a fraction of the GMP peer's
// (vs_gmp). The kernels form about half of the peers' products, so about half
// of their time is the aim. Compare the _min rows.
#include <benchmark/benchmark.h>
#include <gmp.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "fixmath/FixedMultiplyKernel.h"
#include "fixmath/FixedSquareKernel.h"
#include "support/PeerComparison.h"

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

// Time per word product: the products of one call, as an inverted rate.
void SetProducts(benchmark::State& state, double products) {
  state.counters["s/product"] = benchmark::Counter(
      products, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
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

template <int N>
void Register() {
  const std::string n = "/" + std::to_string(N);
  bench::Add("mpn_mul_n" + n, GmpMultiply, N);
  bench::Add("FixedMultiplyKernel" + n, MultiplyKernel<N>);
  bench::Add("mpn_sqr" + n, GmpSquare, N);
  bench::Add("FixedSquareKernel" + n, SquareKernel<N>);
}

template <int... N>
void RegisterAll(std::integer_sequence<int, N...>) {
  (Register<N>(), ...);
}

}  // namespace

int main(int argc, char** argv) {
  RegisterAll(WordCounts{});
  bench::PeerRatioReporter reporter(
      {{"FixedMultiplyKernel", "mpn_mul_n"}, {"FixedSquareKernel", "mpn_sqr"}}, "vs_gmp");
  return bench::RunComparison(argc, argv, reporter);
}
