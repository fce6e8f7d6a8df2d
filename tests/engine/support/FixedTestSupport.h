// Big-integer readings of FixedNumbers, operand sets and the Python oracle
// shared by the engine's tests.
#pragma once

#include <gmpxx.h>

#include <random>
#include <string>
#include <vector>

#include "engine/FixedNumber.h"

namespace engine {

namespace fixedtest {

// The word counts every operation is checked at.
inline constexpr int kCounts[] = {4, 5, 17, 64, 120};

// Binary places below the point at a count: 64 * count - 67.
inline int FractionBits(int count) {
  return 64 * count - FixedNumber::kIntegerBits;
}

// W, the signed integer of the value words.
mpz_class ValueOf(const FixedNumber& number);
// W / 2^(64 * count - 67).
mpq_class ExactOf(const FixedNumber& number);
// A number of `count` words holding w modulo 2^(64 * count). The words below
// the value and the guard words hold a pattern, so that an operation that
// reads below the value shows in its result.
FixedNumber MakeNumber(const mpz_class& w, int count);
// The number a decimal text stands for, at `count` words; a text that does
// not parse fails the test.
FixedNumber FromText(const char* text, int count = FixedNumber::kMaxWords);
// The value x * 2^(64 * count - 67) truncated toward zero.
mpz_class IntegerFor(const mpq_class& x, int count);

// Random W with |value| in [2^exponent, 2^(exponent + 1)); with sparse, only a
// few bits set below the leading one.
mpz_class RandomValue(std::mt19937_64& random, int count, int exponent, bool negative, bool sparse);
// Operands from the smallest magnitude the count holds (or 2^-7000) up to
// the saturation bound, both signs, dense and sparse, and the values at which
// the rules change (0, one unit, 1, 4, 8, 99,999,999).
std::vector<mpz_class> Operands(std::mt19937_64& random, int count);

std::string Hex(const mpz_class& w);
mpz_class FromHex(const std::string& text);

// Runs a Python oracle script once over all requests with the system's
// Python (which has the Debian modules); one answer per request, empty on
// failure (the test then fails on the count).
std::vector<std::string> AskOracle(const char* script, const std::vector<std::string>& requests);

}  // namespace fixedtest

}  // namespace engine
