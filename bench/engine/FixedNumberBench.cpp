// FixedNumber's multiply and square against the bare kernel of the width they
// call, in one run. A number of count c multiplies through a kernel of c words
// when its operands' top words are in use (values of 8 and more) and of c - 1
// words for coordinates below 8; each row of the number layer is set beside
// the kernel of the width it uses, and vs_kernel is its time over that
// kernel's. The number's rows include refreshing the receiver (CopyFrom of c
// words), since a product replaces it; the kernel rows run in place.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "engine/FixedNumber.h"
#include "fixmath/FixedKernelTables.h"
#include "support/PeerComparison.h"

using namespace engine;

using namespace framework;

namespace {

using fixmath::Word;

constexpr int kCounts[] = {4, 8, 16, 32, 64, 120};

// A value of `count` words with the given integer part and a random fraction
// using every bit.
FixedNumber RandomValue(int count, int integerPart, unsigned seed) {
  std::mt19937_64 random(seed);
  FixedNumber number;
  number.count = count;
  for (int k = 0; k < count; ++k) number.Value()[k] = random();
  number.words[FixedNumber::kMaxWords - 1] = integerPart / 8;
  number.words[FixedNumber::kMaxWords - 2] &= (Word(1) << 61) - 1;
  number.words[FixedNumber::kMaxWords - 2] |= Word(integerPart % 8) << 61;
  return number;
}

// Values of 8 and more grow with each product, so the receiver is refreshed
// (CopyFrom of c words) before each one. Values in [1, 2) are multiplied by 1
// and 1 is squared, in place like the kernels, since the time does not
// depend on the digits.
void Multiply(benchmark::State& state, int count, int integerPart) {
  const FixedNumber a = RandomValue(count, integerPart, 1);
  FixedNumber b = RandomValue(count, integerPart, 2), x = a;
  if (integerPart < 8) {
    b.FromDouble(1.0);
    for (auto _ : state) {
      x.Multiply(b);
      benchmark::DoNotOptimize(x);
    }
    return;
  }
  for (auto _ : state) {
    x.CopyFrom(a);
    x.Multiply(b);
    benchmark::DoNotOptimize(x);
  }
}

void Square(benchmark::State& state, int count, int integerPart) {
  FixedNumber a = RandomValue(count, integerPart, 3), x = a;
  if (integerPart < 8) {
    x.FromDouble(1.0);
    for (auto _ : state) {
      x.Multiply(x);
      benchmark::DoNotOptimize(x);
    }
    return;
  }
  for (auto _ : state) {
    x.CopyFrom(a);
    x.Multiply(x);
    benchmark::DoNotOptimize(x);
  }
}

void Kernel(benchmark::State& state, const fixmath::KernelTable& table, int n) {
  std::mt19937_64 random(4);
  std::vector<Word> a(n), b(n);
  for (Word& w : a) w = random();
  for (Word& w : b) w = random();
  const bool square = &table == &fixmath::FixedSquareKernelTable;
  for (auto _ : state) {
    table[n](a.data(), square ? a.data() : b.data());
    benchmark::ClobberMemory();
  }
}

// Each number row comes right after the kernel row it is compared with.
void RegisterAll() {
  for (int c : kCounts) {
    // Values near 100 use the top words (kernel of c words), values in [1, 2)
    // do not (c - 1 words; at 4 words the three-word products instead).
    for (auto [integerPart, n] : {std::pair{100, c}, std::pair{1, c - 1}}) {
      const std::string size = "/" + std::to_string(c) + (n == c ? "/large" : "/below8");
      bench::Add("kernel_multiply" + size, Kernel, std::cref(fixmath::FixedMultiplyKernelTable), n);
      bench::Add("FixedNumber_Multiply" + size, Multiply, c, integerPart);
      bench::Add("kernel_square" + size, Kernel, std::cref(fixmath::FixedSquareKernelTable), n);
      bench::Add("FixedNumber_Square" + size, Square, c, integerPart);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  RegisterAll();
  bench::PeerRatioReporter reporter(
      {{"FixedNumber_Multiply", "kernel_multiply"}, {"FixedNumber_Square", "kernel_square"}},
      "vs_kernel");
  return bench::RunComparison(argc, argv, reporter);
}
