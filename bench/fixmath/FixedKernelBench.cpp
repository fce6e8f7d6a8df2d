// The high-half kernels beside the same work by GMP, in one run, at n = 2, 4, 8
// and every n from 16 to 120. The table gives the fastest repetition's time a
// call of each and our time over the peer's:
//
//   multiply: FixedMultiplyKernel<n> against mpn_mullo_n on the operands with
//     their words reversed. Our columns n-1 .. 2n-2 pair the same words as
//     mullo's columns 0 .. n-1 of the reversed operands, so both form the same
//     n(n+1)/2 word products (each, in its edge column, by one half only):
//     the same work;
//   square: FixedSquareKernel<n> against mpn_sqrlo, likewise.
//
// Every timed multiply copies its operand into place first, the GMP call too,
// so that each call sees the same values. mpn_mullo_n and mpn_sqrlo are in
// GMP's library but not in its header.
#include <benchmark/benchmark.h>
#include <gmp.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "fixmath/FixedMultiplyKernel.h"
#include "fixmath/FixedSquareKernel.h"
#include "support/PeerComparison.h"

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

template <class Multiply>
void TimeMultiply(benchmark::State& state, int n, Multiply multiply) {
  const Words a = RandomWords(n, 1), b = RandomWords(n, 2);
  Words product(2 * n);
  for (auto _ : state) {
    std::memcpy(product.data(), a.data(), n * sizeof(Word));
    multiply(product.data(), b.data());
    benchmark::ClobberMemory();
  }
}

template <int N>
void Multiply(benchmark::State& state) {
  TimeMultiply(state, N, fixmath::FixedMultiplyKernel<N>);
}

void GmpMultiply(benchmark::State& state, int n) {
  const Words a = Reversed(RandomWords(n, 1)), b = Reversed(RandomWords(n, 2));
  Words copy(n), product(n);
  for (auto _ : state) {
    std::memcpy(copy.data(), a.data(), n * sizeof(Word));
    __gmpn_mullo_n(Limbs(product), Limbs(copy), Limbs(b), n);
    benchmark::ClobberMemory();
  }
}

template <void (*Square)(Word*, const Word*)>
void TimeSquare(benchmark::State& state, int n) {
  const Words source = RandomWords(n, 3);
  Words destination(n);
  for (auto _ : state) {
    Square(destination.data(), source.data());
    benchmark::ClobberMemory();
  }
}

void GmpSquare(benchmark::State& state, int n) {
  const Words source = Reversed(RandomWords(n, 3));
  Words square(n);
  for (auto _ : state) {
    __gmpn_sqrlo(Limbs(square), Limbs(source), n);
    benchmark::ClobberMemory();
  }
}

// The rows of one word count, named family/n.
template <int N>
void Register() {
  const std::string n = "/" + std::to_string(N);
  bench::Add("multiply" + n, Multiply<N>);
  bench::Add("mpn_mullo_n" + n, GmpMultiply, N);
  bench::Add("square" + n,
             [](benchmark::State& state) { TimeSquare<fixmath::FixedSquareKernel<N>>(state, N); });
  bench::Add("mpn_sqrlo" + n, GmpSquare, N);
}

template <int... N>
void RegisterAll(std::integer_sequence<int, N...>) {
  (Register<N>(), ...);
}

template <int... I>
void RegisterFrom16(std::integer_sequence<int, I...>) {
  (Register<16 + I>(), ...);
}

// Prints one line a word count from the fastest repetitions ("min"), or from
// the single runs when there are no repetitions.
class KernelTableReporter : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context& context) override {
    PrintBasicContext(&GetErrorStream(), context);
    return true;
  }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "min") continue;
      const std::string name = run.run_name.str();
      const std::size_t slash = name.find('/');
      times_[std::stoi(name.substr(slash + 1))][name.substr(0, slash)] = run.GetAdjustedRealTime();
    }
  }

  void Finalize() override {
    std::printf("ns a call (fastest repetition) and our time over the peer's\n");
    std::printf("%4s | %9s %9s %6s | %9s %9s %6s\n", "n", "multiply", "mullo_n", "/gmp", "square",
                "sqrlo", "/gmp");
    for (const auto& [n, row] : times_) {
      auto time = [&](const char* family) {
        const auto found = row.find(family);
        return found == row.end() ? 0.0 : found->second;
      };
      auto ratio = [](double ours, double peer) { return peer > 0 ? ours / peer : 0.0; };
      const double mul = time("multiply"), mullo = time("mpn_mullo_n");
      const double sqr = time("square"), sqrlo = time("mpn_sqrlo");
      std::printf("%4d | %9.1f %9.1f %6.3f | %9.1f %9.1f %6.3f\n", n, mul, mullo, ratio(mul, mullo),
                  sqr, sqrlo, ratio(sqr, sqrlo));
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
