// A big-integer model of the classic set's fixed-point iteration, written from
// its description and sharing no code with the plug-in: numbers are GMP integers
// reduced modulo 2^(64n) after every step, and the truncated squares and
// products come from the GMP oracle of the column rule.
#pragma once

#include <gmpxx.h>

#include <vector>

#include "fixmath/support/KernelOracle.h"

namespace model {

using oracle::Words;

enum class Exit { kEscaped, kLimit, kRepeated };

struct Result {
  int count = 0;
  Exit exit = Exit::kLimit;
  int k = 0;       // the orbit point that escaped or repeated
  int savedK = 0;  // the saved point it repeated
  bool operator==(const Result&) const = default;
};

// Iterates z0 = (x, y) under c = (cx, cy), each n words in the working format
// (three integer bits), as the n-word routine does.
Result Iterate(int n, const Words& x, const Words& y, const Words& cx, const Words& cy,
               int maxIterations);

// floor(value * 2^fractionBits) as a two's-complement number of `words` words.
Words FixedWords(const mpq_class& value, int words, int fractionBits);

// A value in the routines' working format of n words (3 integer bits).
inline Words WorkingNumber(const mpq_class& value, int n) {
  return FixedWords(value, n, 64 * n - 3);
}

// A value as the explorer passes it in a g-word request (67 integer bits).
inline Words HostNumber(const mpq_class& value, int g) {
  return FixedWords(value, g, 64 * g - 67);
}

}  // namespace model
