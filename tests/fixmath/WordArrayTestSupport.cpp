/*
 * Builds operand sets for word-array tests, holds arrays between canary bytes, and converts word
 * vectors to and from GMP integers, least significant word first. Code under test can write
 * through data(); words() then gives the result and intact() reports stray writes.
 */
#include "WordArrayTestSupport.h"

#include <cstring>

namespace wordtest {
namespace {

constexpr int kRandomOperands = 24;
constexpr int kGuardBytes = 32;
constexpr unsigned char kCanary = 0x5A;

}  // namespace

std::vector<Words> Operands(int n, std::mt19937_64& random) {
  std::vector<Words> operands = kerneltest::StructuredOperands(n);
  for (int i = 0; i < kRandomOperands; ++i) {
    operands.push_back(i % 2 ? kerneltest::MixedRandomWords(random, n)
                             : kerneltest::UniformRandomWords(random, n));
  }
  return operands;
}

std::vector<std::pair<Words, Words>> OperandPairs(int n, std::mt19937_64& random) {
  const std::vector<Words> structured = kerneltest::StructuredOperands(n);
  std::vector<std::pair<Words, Words>> pairs;
  for (const Words& a : structured) {
    for (const Words& b : structured) pairs.emplace_back(a, b);
  }
  const std::vector<Words> operands = Operands(n, random);
  for (std::size_t i = 0; i + 1 < operands.size(); ++i) {
    // Walks from both ends, so the first structured operands meet the last random ones; five
    // operands would give (0,4), (1,3), (2,2), (3,1).
    pairs.emplace_back(operands[i], operands[operands.size() - 1 - i]);
  }
  return pairs;
}

// The 8 spare bytes keep at least kGuardBytes behind the words for offsets 0 to 8: two words at
// offset 3 fill bytes 35 to 50 of 88.
GuardedWords::GuardedWords(const Words& words, int byteOffset)
    : bytes_(2 * kGuardBytes + 8 * words.size() + 8, kCanary),
      start_(kGuardBytes + byteOffset),
      size_(words.size()) {
  std::memcpy(bytes_.data() + start_, words.data(), 8 * size_);
}

Word* GuardedWords::data() {
  return reinterpret_cast<Word*>(bytes_.data() + start_);
}

Words GuardedWords::words() const {
  Words out(size_);
  std::memcpy(out.data(), bytes_.data() + start_, 8 * size_);
  return out;
}

bool GuardedWords::intact() const {
  for (std::size_t i = 0; i < bytes_.size(); ++i) {
    if ((i < start_ || i >= start_ + 8 * size_) && bytes_[i] != kCanary) return false;
  }
  return true;
}

mpz_class Unsigned(const Words& words) {
  mpz_class value;
  mpz_import(value.get_mpz_t(), words.size(), -1, sizeof(Word), 0, 0, words.data());
  return value;
}

mpz_class Signed(const Words& words) {
  mpz_class value = Unsigned(words);
  // One word of all ones reads as -1; words must not be empty.
  if (words.back() >> 63) value -= mpz_class(1) << (64 * words.size());
  return value;
}

Words WordsOf(const mpz_class& value, int n) {
  mpz_class reduced;
  // The floor remainder is never negative: -1 with n = 1 becomes 2^64 - 1.
  mpz_fdiv_r_2exp(reduced.get_mpz_t(), value.get_mpz_t(), 64 * n);
  // mpz_export writes no leading zero words, so the zero fill supplies them.
  Words words(n, 0);
  mpz_export(words.data(), nullptr, -1, sizeof(Word), 0, 0, reduced.get_mpz_t());
  return words;
}

}  // namespace wordtest
