// The value-returning operations and the constant store, against GMP's exact
// integers and the mpmath oracle (tests/plugins/transcendental_oracle.py).
#include "plugins/shell/FixedNumberExtensions.h"

#include <gtest/gtest.h>

#include <climits>
#include <thread>
#include <vector>

#include "support/FixedTestSupport.h"

namespace pluginshell {
namespace {

using namespace engine::fixedtest;

constexpr int kWordCounts[] = {4, 5, 8, 16, 32, 64, 120};

// w reduced to the signed range of n words.
mpz_class Wrapped(const mpz_class& w, int n) {
  const mpz_class range = mpz_class(1) << (64 * n);
  mpz_class r = w % range;
  if (r < 0) r += range;
  if (r >= range / 2) r -= range;
  return r;
}

TEST(FixedConstants, MatchMpmathToTheLastKeptBit) {
  struct Case {
    const char* name;
    const FixedNumber& (*constant)();
  };
  const Case cases[] = {{"pi", FixedConstantPi},
                        {"e", FixedConstantE},
                        {"inve", FixedConstantInvE},
                        {"e2", FixedConstantESquared},
                        {"inve2", FixedConstantInvESquared}};
  std::vector<std::string> requests;
  for (const Case& c : cases) requests.push_back(std::string("const ") + c.name);
  const auto answers = AskOracle(TRANSCENDENTAL_ORACLE, requests);
  ASSERT_EQ(answers.size(), std::size(cases));
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const FixedNumber& c = cases[k].constant();
    EXPECT_EQ(c.count, 120);
    // 7581 fraction bits, truncated, and 32 zero bits below them.
    const mpz_class truth = FromHex(answers[k]);
    EXPECT_EQ(ValueOf(c), (truth >> 32) << 32) << cases[k].name;
    // Taken at n words, a constant is its truncation to n words.
    for (int n : kWordCounts) {
      FixedNumber at;
      ConstantAt(at, c, n);
      EXPECT_EQ(ValueOf(at), ValueOf(c) >> (64 * (120 - n))) << cases[k].name << " at " << n;
    }
  }
  FixedNumber pi4;
  ConstantAt(pi4, FixedConstantPi(), 4);
  EXPECT_EQ(ValueOf(pi4), FromHex(answers[0]) >> (64 * 116));
}

// Every thread that reaches the store first sees it whole. "Concurrent" in the
// name puts the test under ThreadSanitizer, which sees a fill that is not
// guarded; a plain run hardly ever catches one thread reading mid-fill.
TEST(FixedConstants, ConcurrentFirstUseSeesWholeConstants) {
  std::vector<std::thread> threads;
  std::vector<mpz_class> seen(8);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&seen, t] { seen[t] = ValueOf(FixedConstantInvESquared()); });
  }
  for (auto& thread : threads) thread.join();
  for (const mpz_class& v : seen) EXPECT_EQ(v, seen[0]);
}

// The wrapping operations against exact integers modulo 2^(64n).
TEST(FixedNumberExtensions, WrappingOperationsAgreeWithGmp) {
  std::mt19937_64 random(15);
  for (int n : kWordCounts) {
    const mpz_class one = mpz_class(1) << (64 * n - 67);
    std::vector<mpz_class> operands = Operands(random, n);
    operands.push_back(-one);
    operands.push_back(mpz_class(1) << (64 * n - 2));  // 2^65: doubling wraps to the sign
    for (const mpz_class& w : operands) {
      const FixedNumber a = MakeNumber(w, n);
      EXPECT_EQ(ValueOf(WrappingPlusOne(a)), Wrapped(w + one, n));
      EXPECT_EQ(ValueOf(WrappingMinusOne(a)), Wrapped(w - one, n));
      EXPECT_EQ(ValueOf(WrappingOneMinus(a)), Wrapped(one - w, n));
      EXPECT_EQ(ValueOf(WrappingTwice(a)), Wrapped(2 * w, n));
      for (int k : {0, 1, -1, 3, -7, INT_MAX, INT_MIN}) {
        EXPECT_EQ(ValueOf(WrappingTimesInt(a, k)), Wrapped(w * k, n)) << k;
      }
      const FixedNumber b = MakeNumber(w / 3 + one, n);
      const FixedPair p = MakeFixedPair(a, b);
      const FixedPair sum = Plus(p, p);
      EXPECT_EQ(ValueOf(sum.x), Wrapped(2 * w, n));
      EXPECT_EQ(ValueOf(sum.y), Wrapped(2 * (w / 3 + one), n));
      EXPECT_EQ(sum.x.count, n);
    }
  }
  // A shorter addend is aligned at its top word: its missing low words are
  // zero and nothing past its own words is read.
  {
    const mpz_class wa = (mpz_class(5) << 400) + 12345;
    const mpz_class wb = (mpz_class(3) << 200) + 7;
    const FixedPair wide = MakeFixedPair(MakeNumber(wa, 8), MakeNumber(-wa, 8));
    const FixedPair narrow = MakeFixedPair(MakeNumber(wb, 4), MakeNumber(wb, 4));
    const FixedPair sum = Plus(wide, narrow);
    EXPECT_EQ(ValueOf(sum.x), Wrapped(wa + (wb << 256), 8));
    EXPECT_EQ(ValueOf(sum.y), Wrapped(-wa + (wb << 256), 8));
  }
  // -1 plus one is exactly zero: the carry out of the word below the top
  // clears the all-ones top word.
  EXPECT_EQ(ValueOf(WrappingPlusOne(MakeNumber(-(mpz_class(1) << 189), 4))), 0);
}

// Times squares exactly when its operand is the very object; a copy of equal
// value goes through the general product, whose last bits may differ.
TEST(FixedNumberExtensions, TimesChoosesThePathByIdentity) {
  std::mt19937_64 random(16);
  for (int n : kWordCounts) {
    for (int k = 0; k < 20; ++k) {
      const FixedNumber a = MakeNumber(RandomValue(random, n, -1 - k, k % 2 == 1, false), n);
      const FixedNumber copy = MakeNumber(ValueOf(a), n);
      FixedNumber squared = MakeNumber(ValueOf(a), n);
      squared.Multiply(squared);
      FixedNumber multiplied = MakeNumber(ValueOf(a), n);
      multiplied.Multiply(copy);
      EXPECT_EQ(ValueOf(Times(a, a)), ValueOf(squared));
      EXPECT_EQ(ValueOf(Times(a, copy)), ValueOf(multiplied));
      EXPECT_EQ(ValueOf(a), ValueOf(copy)) << "an operand changed";

      // The same for pairs: the pair itself squares both parts, (x^2 - y^2,
      // (xy)2); its twin takes the four general products.
      const FixedNumber b = MakeNumber(RandomValue(random, n, -2 - k % 3, k % 3 == 1, false), n);
      FixedNumber bSquared = MakeNumber(ValueOf(b), n);
      bSquared.Multiply(bSquared);
      FixedNumber bMultiplied = MakeNumber(ValueOf(b), n);
      bMultiplied.Multiply(MakeNumber(ValueOf(b), n));
      FixedNumber ab = MakeNumber(ValueOf(a), n);
      ab.Multiply(b);
      FixedNumber ba = MakeNumber(ValueOf(b), n);
      ba.Multiply(a);
      const FixedPair p = MakeFixedPair(a, b), twin = MakeFixedPair(copy, b);
      const FixedPair square = Times(p, p), product = Times(p, twin);
      EXPECT_EQ(ValueOf(square.x), Wrapped(ValueOf(squared) - ValueOf(bSquared), n));
      EXPECT_EQ(ValueOf(square.y), Wrapped(2 * ValueOf(ab), n));
      EXPECT_EQ(ValueOf(product.x), Wrapped(ValueOf(multiplied) - ValueOf(bMultiplied), n));
      EXPECT_EQ(ValueOf(product.y), Wrapped(ValueOf(ab) + ValueOf(ba), n));
    }
  }
}

// Complex products within the truncation of their real products.
TEST(FixedNumberExtensions, PairProductsAgreeWithExactProducts) {
  std::mt19937_64 random(17);
  for (int n : kWordCounts) {
    const int bits = FractionBits(n);
    // Each product truncates its magnitudes by up to 2n - 2 units of a word
    // eight times finer than the last place, and a part sums two of them.
    const mpz_class allowance = 32 * n;
    for (int k = 0; k < 12; ++k) {
      const mpz_class x = RandomValue(random, n, -1 - k % 5, k % 2, false);
      const mpz_class y = RandomValue(random, n, -k % 3, k % 3 == 0, false);
      const mpz_class u = RandomValue(random, n, 0, k % 4 == 1, false);
      const mpz_class v = RandomValue(random, n, -2, k % 5 == 2, false);
      const FixedPair p = MakeFixedPair(MakeNumber(x, n), MakeNumber(y, n));
      const FixedPair q = MakeFixedPair(MakeNumber(u, n), MakeNumber(v, n));

      const FixedPair square = Times(p, p);
      EXPECT_LE(abs(ValueOf(square.x) - ((x * x - y * y) >> bits)), allowance);
      EXPECT_LE(abs(ValueOf(square.y) - ((2 * x * y) >> bits)), allowance);
      const FixedPair product = Times(p, q);
      EXPECT_LE(abs(ValueOf(product.x) - ((x * u - y * v) >> bits)), allowance);
      EXPECT_LE(abs(ValueOf(product.y) - ((x * v + y * u) >> bits)), allowance);
      // A pair equal in value but stored apart is multiplied, not squared.
      const FixedPair twin = MakeFixedPair(p.x, p.y);
      FixedNumber xy = MakeNumber(x, n);
      xy.Multiply(MakeNumber(y, n));
      FixedNumber yx = MakeNumber(y, n);
      yx.Multiply(MakeNumber(x, n));
      EXPECT_EQ(ValueOf(Times(p, twin).y), Wrapped(ValueOf(xy) + ValueOf(yx), n));

      // Factors that are multiples of 2^-24 take effect exactly, apart from
      // the 24 bits ScaleBy drops.
      const FixedPair turned = TimesComplex(p, 2.5, -0.75);
      const mpz_class slack = mpz_class(1) << 27;
      EXPECT_LE(abs(ValueOf(turned.x) - (x * 10 + y * 3) / 4), slack);
      EXPECT_LE(abs(ValueOf(turned.y) - (-x * 3 + y * 10) / 4), slack);
      EXPECT_LE(abs(ValueOf(TimesDouble(p.x, -2.5)) - (-x * 5) / 2), slack);
    }
  }
}

TEST(FixedNumberExtensions, PairCopiesTakeCountAndUsedWords) {
  const FixedNumber a = MakeNumber(12345, 5), b = MakeNumber(-678, 5);
  FixedPair p = MakeFixedPair(a, b), q = MakeFixedPair(b, b);
  Assign(q, p);
  EXPECT_EQ(ValueOf(q.x), 12345);
  EXPECT_EQ(ValueOf(q.y), -678);
  SetY(q, MakeNumber(99, 7));
  EXPECT_EQ(q.y.count, 7);
  EXPECT_EQ(ValueOf(q.y), 99);
}

}  // namespace
}  // namespace pluginshell
