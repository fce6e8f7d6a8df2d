// Runs a fuzz entry point (LLVMFuzzerTestOneInput) over a fixed corpus and a
// deterministic stream of mutations of it, so that every test run, and the
// sanitizer build in particular, exercises what a libFuzzer build would.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using FuzzTarget = int (*)(const uint8_t* data, size_t size);

namespace fuzz_detail {

inline void Mutate(std::string& input, std::mt19937& random) {
  // Values that make sizes and counts interesting.
  static constexpr uint32_t kWords[] = {0,          1,          0x7f,       0xff, 0x7fffffff,
                                        0x80000000, 0xffffffff, 0xfffffff8, 8,    0x10000};
  auto pick = [&random](size_t n) { return n == 0 ? 0 : size_t(random() % n); };
  switch (random() % 7) {
    case 0:  // flip a bit
      if (!input.empty()) input[pick(input.size())] ^= char(1u << (random() % 8));
      break;
    case 1:  // any byte
      if (!input.empty()) input[pick(input.size())] = char(random());
      break;
    case 2:  // insert a byte
      input.insert(input.begin() + std::ptrdiff_t(pick(input.size() + 1)), char(random()));
      break;
    case 3: {  // erase a run
      const size_t at = pick(input.size());
      input.erase(at, 1 + pick(8));
      break;
    }
    case 4: {  // copy a run elsewhere
      if (input.empty()) break;
      const size_t from = pick(input.size());
      const std::string run = input.substr(from, 1 + pick(16));
      input.insert(pick(input.size() + 1), run);
      break;
    }
    case 5: {  // a 32-bit little-endian word
      if (input.size() < 4) break;
      const uint32_t word = kWords[pick(std::size(kWords))];
      const size_t at = pick(input.size() - 3);
      for (int i = 0; i < 4; ++i) input[at + size_t(i)] = char(word >> (8 * i));
      break;
    }
    default:  // cut short
      input.resize(pick(input.size() + 1));
      break;
  }
}

// Runs one input; like libFuzzer's -timeout, an input that takes longer than
// the limit is a finding: parsers of outside input must not be slowed to a
// crawl by what they are fed. The limit is far above a sound run, sanitizers
// included, so it only trips on runaway (quadratic or worse) work.
inline void RunOne(FuzzTarget target, const std::string& input, double secondsPerInput) {
  const auto start = std::chrono::steady_clock::now();
  target(reinterpret_cast<const uint8_t*>(input.data()), input.size());
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (seconds > secondsPerInput) {
    std::fprintf(stderr, "fuzz input of %zu bytes took %.1f s, over the limit of %.1f s\n",
                 input.size(), seconds, secondsPerInput);
    std::abort();
  }
}

}  // namespace fuzz_detail

inline constexpr double kFuzzSecondsPerInput = 10;

// Every corpus entry as it stands, then rounds mutated inputs (one to four
// mutations of a corpus entry each), from a fixed seed. Each input must finish
// within secondsPerInput.
inline void RunFuzzTarget(FuzzTarget target, const std::vector<std::string>& corpus, int rounds,
                          uint32_t seed = 20240101, double secondsPerInput = kFuzzSecondsPerInput) {
  for (const std::string& input : corpus) fuzz_detail::RunOne(target, input, secondsPerInput);
  if (corpus.empty()) return;
  std::mt19937 random(seed);
  for (int round = 0; round < rounds; ++round) {
    std::string input = corpus[random() % corpus.size()];
    for (unsigned n = 1 + random() % 4; n > 0; --n) fuzz_detail::Mutate(input, random);
    fuzz_detail::RunOne(target, input, secondsPerInput);
  }
}
