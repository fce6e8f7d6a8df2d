/*
 * Converts between FixedNumbers and GMP integers or rationals, so that tests can compare
 * fixed-point results with exact arithmetic. A number is read as one two's-complement integer W
 * over its value words, and building one reduces W modulo the word size and exports it back.
 * Operand sets are made as such integers from the caller's random generator. A Python script can
 * serve as a second reference, with requests and answers passed through temporary files.
 */
#include "FixedTestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace engine {

namespace fixedtest {

namespace {

constexpr int kMaxWords = FixedNumber::kMaxWords;
constexpr FixedNumber::Word kBelowValuePattern = 0xA5A5A5A5A5A5A5A5;
constexpr FixedNumber::Word kGuardPattern = 0x5A5A5A5A5A5A5A5A;

// The exponent must not be negative: GMP takes it as unsigned, and a negative one would turn into
// a huge power.
mpz_class PowerOfTwo(long exponent) {
  mpz_class power;
  mpz_ui_pow_ui(power.get_mpz_t(), 2, exponent);
  return power;
}

// The process id keeps test programs running side by side apart; within one process the same name
// gives the same path.
std::string TempPath(const char* name) {
  const char* folder = std::getenv("TMPDIR");
  return std::string(folder && *folder ? folder : "/tmp") + "/" + name + "-" +
         std::to_string(getpid());
}

}  // namespace

mpz_class ValueOf(const FixedNumber& number) {
  mpz_class w;
  mpz_import(w.get_mpz_t(), number.count, -1, sizeof(FixedNumber::Word), 0, 0, number.Value());
  // The value words end at the top of the array, so the sign is the top bit of the last word
  // whatever the count. Four words of all ones import as 2^256 - 1 and become -1.
  if (number.words[kMaxWords - 1] >> 63) w -= PowerOfTwo(64L * number.count);
  return w;
}

mpq_class ExactOf(const FixedNumber& number) {
  mpq_class x(ValueOf(number), PowerOfTwo(FractionBits(number.count)));
  // GMP compares rationals correctly only in lowest terms.
  x.canonicalize();
  return x;
}

FixedNumber MakeNumber(const mpz_class& w, int count) {
  FixedNumber number;
  for (auto& word : number.guardWords) word = kGuardPattern;
  for (auto& word : number.words) word = kBelowValuePattern;
  number.count = count;
  const mpz_class modulus = PowerOfTwo(64L * count);
  mpz_class u = w % modulus;
  // The remainder takes the sign of w: at 4 words, -1 stays -1 and becomes 2^256 - 1 here.
  if (u < 0) u += modulus;
  // mpz_export writes only the words u needs, and none for zero, so the pattern has to be cleared
  // from the rest first.
  std::memset(number.Value(), 0, sizeof(FixedNumber::Word) * count);
  mpz_export(number.Value(), nullptr, -1, sizeof(FixedNumber::Word), 0, 0, u.get_mpz_t());
  return number;
}

FixedNumber FromText(const char* text, int count) {
  FixedNumber number = MakeNumber(0, count);
  EXPECT_EQ(number.Parse(text), FixedNumber::kParseOk) << text;
  return number;
}

mpz_class IntegerFor(const mpq_class& x, int count) {
  mpz_class scaled = x.get_num() * PowerOfTwo(FractionBits(count));
  mpz_tdiv_q(scaled.get_mpz_t(), scaled.get_mpz_t(), x.get_den_mpz_t());
  return scaled;
}

mpz_class RandomValue(std::mt19937_64& random, int count, int exponent, bool negative,
                      bool sparse) {
  // Bit index of the leading one: exponent 0 at 4 words gives 256 - 67 = 189. Below 0 the
  // magnitude is less than one unit, and the result is 0.
  const long top = long(exponent) + FractionBits(count);
  if (top < 0) return 0;
  mpz_class w = PowerOfTwo(top);
  if (sparse) {
    // Positions may repeat, so between one and three extra bits are set.
    for (int k = 0; k < 3 && top > 0; ++k) mpz_setbit(w.get_mpz_t(), random() % top);
  } else if (top > 0) {
    gmp_randclass bits(gmp_randinit_default);
    bits.seed(random());
    w += bits.get_z_bits(top);
  }
  return negative ? mpz_class(-w) : w;
}

std::vector<mpz_class> Operands(std::mt19937_64& random, int count) {
  static constexpr int kExponents[] = {-7000, -4000, -1000, -300, -130, -70, -64, -33,
                                       -8,    -1,    0,     1,    2,    3,   13,  26};
  std::vector<mpz_class> operands;
  // Exponent of one unit, -189 at 4 words: there -300 and below are skipped and -130 is the first
  // used.
  const int lowest = -FractionBits(count);
  for (int exponent : kExponents) {
    if (exponent < lowest + 2) continue;
    for (bool negative : {false, true}) {
      for (bool sparse : {false, true}) {
        operands.push_back(RandomValue(random, count, exponent, negative, sparse));
      }
    }
  }
  const mpz_class one = PowerOfTwo(FractionBits(count));
  for (const mpz_class& special : {mpz_class(0), mpz_class(1), one, mpz_class(4 * one),
                                   mpz_class(8 * one), mpz_class(99999999 * one)}) {
    operands.push_back(special);
    if (special != 0) operands.push_back(-special);
  }
  return operands;
}

std::string Hex(const mpz_class& w) {
  return w.get_str(16);
}

mpz_class FromHex(const std::string& text) {
  return mpz_class(text, 16);
}

std::vector<std::string> AskOracle(const char* script, const std::vector<std::string>& requests) {
  const std::string in = TempPath("oracle-in"), out = TempPath("oracle-out");
  {
    // The inner scope closes the file, so that all requests are written out before the script
    // reads them.
    std::ofstream file(in);
    for (const std::string& request : requests) file << request << '\n';
  }
  const std::string command =
      "/usr/bin/python3 '" + std::string(script) + "' < '" + in + "' > '" + out + "'";
  const int status = std::system(command.c_str());
  std::vector<std::string> answers;
  if (status == 0) {
    std::ifstream file(out);
    for (std::string line; std::getline(file, line);) answers.push_back(line);
  }
  std::remove(in.c_str());
  std::remove(out.c_str());
  return answers;
}

}  // namespace fixedtest

}  // namespace engine
