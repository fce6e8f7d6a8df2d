// Operands, guarded arrays and big-integer readings shared by the tests of the
// primitives, the three-word products and the Fixmath library.
#pragma once

#include <gmpxx.h>

#include <random>
#include <utility>
#include <vector>

#include "KernelTestSupport.h"

namespace wordtest {

using kerneltest::Word;
using kerneltest::Words;

// The word counts every routine is checked at: the least counts, odd and even
// counts around the loops' steps, the kernels' largest count and beyond it.
inline constexpr int kWordCounts[] = {2, 3, 4, 7, 8, 33, 120, 121, 130};

// The structured operands of the kernel tests (zero, edge words everywhere, at
// the ends and in the middle) plus random ones.
std::vector<Words> Operands(int n, std::mt19937_64& random);

// Every structured operand against every other, plus random pairs.
std::vector<std::pair<Words, Words>> OperandPairs(int n, std::mt19937_64& random);

// Words inside a buffer of canary bytes, at a byte offset from 8-byte alignment.
class GuardedWords {
 public:
  explicit GuardedWords(const Words& words, int byteOffset = 0);
  Word* data();
  Words words() const;
  // No byte outside the words has changed.
  bool intact() const;

 private:
  std::vector<unsigned char> bytes_;
  std::size_t start_;
  std::size_t size_;
};

// The words as an unsigned number, or as two's complement over all their bits.
mpz_class Unsigned(const Words& words);
mpz_class Signed(const Words& words);
// value modulo 2^(64n) as n words.
Words WordsOf(const mpz_class& value, int n);

}  // namespace wordtest
