// The word-array primitives beside their GMP peers at the same word counts, in
// one run: each primitive's row follows its peer's and shows its time as a
// fraction of the peer's (vs_gmp). Compare the _min rows: the fastest of many
// repetitions is the one least disturbed by whatever else runs on the machine.
#include <benchmark/benchmark.h>
#include <gmp.h>

#include <map>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "fixmath/WordArrayPrimitives.h"
#include "support/PeerComparison.h"

namespace {

using fixmath::Word;
using Words = std::vector<Word>;

// GMP takes the words as they are.
static_assert(std::is_same_v<mp_limb_t, Word>);

constexpr int kWordCounts[] = {2, 3, 4, 7, 8, 33, 120, 121, 130};
constexpr Word kFactor = 0x9E3779B97F4A7C15;
constexpr Word kDivisor = 10;  // callers divide by small numbers
constexpr unsigned kShift = 13;

Words RandomWords(int n, unsigned seed) {
  std::mt19937_64 random(seed);
  Words w(n);
  for (Word& x : w) x = random();
  return w;
}

// Runs `step(a, b, c)` on three random arrays of n words.
template <class Step>
void Measure(benchmark::State& state, int n, Step step) {
  Words a = RandomWords(n, 1), b = RandomWords(n, 2), c = RandomWords(n, 3);
  for (auto _ : state) {
    step(a.data(), b.data(), c.data(), n);
    benchmark::ClobberMemory();
  }
}

struct Contest {
  const char* primitive;
  const char* peer;
  int leastCount;
  void (*ours)(Word* a, Word* b, Word* c, int n);
  void (*gmp)(Word* a, Word* b, Word* c, int n);
};

const Contest kContests[] = {
    {"FixedAddInPlace", "mpn_add_n(a,a,b)", 2,
     [](Word* a, Word* b, Word*, int n) { fixmath::FixedAddInPlace(b, a, n); },
     [](Word* a, Word* b, Word*, int n) { mpn_add_n(a, a, b, n); }},
    {"FixedSubtractInPlace", "mpn_sub_n(a,a,b)", 2,
     [](Word* a, Word* b, Word*, int n) { fixmath::FixedSubtractInPlace(b, a, n); },
     [](Word* a, Word* b, Word*, int n) { mpn_sub_n(a, a, b, n); }},
    {"FixedAdd3", "mpn_add_n(c,a,b)", 4,
     [](Word* a, Word* b, Word* c, int n) { fixmath::FixedAdd3(a, b, c, n); },
     [](Word* a, Word* b, Word* c, int n) { mpn_add_n(c, a, b, n); }},
    {"FixedSubtract3", "mpn_sub_n(c,a,b)", 4,
     [](Word* a, Word* b, Word* c, int n) { fixmath::FixedSubtract3(a, b, c, n); },
     [](Word* a, Word* b, Word* c, int n) { mpn_sub_n(c, a, b, n); }},
    {"FixedNegateInPlace", "mpn_neg(a,a)", 2,
     [](Word* a, Word*, Word*, int n) { fixmath::FixedNegateInPlace(a, n); },
     [](Word* a, Word*, Word*, int n) { mpn_neg(a, a, n); }},
    {"FixedShiftLeftBits", "mpn_lshift(a,a)", 2,
     [](Word* a, Word*, Word*, int n) { fixmath::FixedShiftLeftBits(a, kShift, n); },
     [](Word* a, Word*, Word*, int n) { mpn_lshift(a, a, n, kShift); }},
    {"FixedMultiplyByWord", "mpn_mul_1(b,a)", 2,
     [](Word* a, Word* b, Word*, int n) { fixmath::FixedMultiplyByWord(a, b, kFactor, n); },
     [](Word* a, Word* b, Word*, int n) { mpn_mul_1(b, a, n, kFactor); }},
    {"FixedDivideByWord", "mpn_divrem_1(b,a)", 2,
     [](Word* a, Word* b, Word*, int n) { fixmath::FixedDivideByWord(a, b, kDivisor, n); },
     [](Word* a, Word* b, Word*, int n) { mpn_divrem_1(b, 0, a, n, kDivisor); }},
};

void Add(const std::string& name, void (*step)(Word*, Word*, Word*, int), int n) {
  bench::Add(name, [step, n](benchmark::State& state) { Measure(state, n, step); });
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> peers;
  for (const Contest& contest : kContests) {
    peers[contest.primitive] = contest.peer;
    for (int n : kWordCounts) {
      if (n < contest.leastCount) continue;
      const std::string count = "/" + std::to_string(n);
      Add(contest.peer + count, contest.gmp, n);
      Add(contest.primitive + count, contest.ours, n);
    }
  }
  bench::PeerRatioReporter reporter(std::move(peers), "vs_gmp");
  return bench::RunComparison(argc, argv, reporter);
}
