// The fixed-point transcendental functions against mpmath
// (tests/plugins/transcendental_oracle.py) at every word count the plug-ins
// meet, and the cases whose answers are exact by construction.
#include "plugins/shell/FixedTranscendentals.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "plugins/shell/FixedNumberExtensions.h"
#include "support/FixedTestSupport.h"

namespace pluginshell {
namespace {

using namespace engine::fixedtest;

constexpr int kWordCounts[] = {4, 5, 8, 16, 32, 64, 120};

FixedNumber At(const mpq_class& x, int n) {
  return MakeNumber(IntegerFor(x, n), n);
}

mpq_class Q(const char* text) {
  return mpq_class(text);
}

// Units of the last place that a result may lie from the truth: every step
// truncates, so the error grows with the number of terms (about the count's
// bits over the terms' rate of decrease), with the magnitude of the result
// and with that of the argument (each turn or power of e taken off it brings
// the constant's own error).
mpz_class Allowance(const mpz_class& truth, const mpz_class& argument, int n, int slackBits) {
  mpz_class magnitude = 1 + (abs(truth) >> FractionBits(n)) + (abs(argument) >> FractionBits(n));
  return magnitude << slackBits;
}

// One result and the oracle request that checks it.
struct Check {
  std::string request;
  mpz_class argument;
  std::vector<FixedNumber> results;
  std::string label;
  int slackBits;
};

class OracleChecks {
 public:
  void Add(std::string request, const FixedNumber& argument, std::vector<FixedNumber> results,
           std::string label, int slackBits) {
    checks_.push_back(
        {std::move(request), ValueOf(argument), std::move(results), std::move(label), slackBits});
  }

  void Run() {
    std::vector<std::string> requests;
    for (const Check& c : checks_) requests.push_back(c.request);
    const auto answers = AskOracle(TRANSCENDENTAL_ORACLE, requests);
    ASSERT_EQ(answers.size(), checks_.size()) << "the oracle did not answer every request";
    for (std::size_t k = 0; k < answers.size(); ++k) {
      std::istringstream in(answers[k]);
      for (const FixedNumber& result : checks_[k].results) {
        std::string hex;
        in >> hex;
        const mpz_class truth = FromHex(hex);
        const int n = result.count;
        const mpz_class error = abs(ValueOf(result) - truth);
        EXPECT_LE(error, Allowance(truth, checks_[k].argument, n, checks_[k].slackBits))
            << checks_[k].label << " at " << n << " words: off by 2^"
            << mpz_sizeinbase(error.get_mpz_t(), 2) << " units";
      }
    }
  }

 private:
  std::vector<Check> checks_;
};

std::string Request(const char* op, int n, std::initializer_list<const FixedNumber*> args) {
  std::string text = std::string(op) + " " + std::to_string(n);
  for (const FixedNumber* a : args) text += " " + Hex(ValueOf(*a));
  return text;
}

// A slack of 24 bits plus one per doubling of the count covers the terms'
// truncations with room; a wrong term, constant or reduction is off by far
// more. At 120 words the constants hold 32 bits fewer than the count.
int Slack(int n) {
  return (n == 120 ? 40 : 24) + int(mpz_sizeinbase(mpz_class(n).get_mpz_t(), 2));
}

TEST(FixedTranscendentals, AgreeWithMpmathAtEveryCount) {
  const std::vector<mpq_class> expArguments = {
      Q("0"),    Q("3"),     Q("-5/2"),   Q("1/3"), Q("-1/7"), Q("2"),       Q("-2"),
      Q("21/2"), Q("-81/4"), Q("1/1000"), Q("40"),  Q("-3"),   Q("299/100"), Q("-1999/1000")};
  const std::vector<mpq_class> logArguments = {
      Q("1"),         Q("1/2"),     Q("3/2"),           Q("2"),        Q("1000000"),
      Q("7389/1000"), Q("1/10000"), Q("12345678/1000"), Q("99999999"), Q("1/3")};
  const std::vector<mpq_class> angleArguments = {
      Q("0"),   Q("1"),     Q("-1"),      Q("3"),
      Q("10"),  Q("100"),   Q("-2001/2"), Q("1/100000000000000000000"),
      Q("7/4"), Q("-22/7"), Q("6")};
  const std::vector<mpq_class> tangentArguments = {Q("0"),       Q("1"),   Q("-1"),
                                                   Q("1/2"),     Q("100"), Q("-1/10000000000"),
                                                   Q("1000000"), Q("2"),   Q("-3/7")};
  const std::vector<mpq_class> sineArguments = {Q("1/2"),    Q("-6/5"), Q("2"),
                                                Q("1/1000"), Q("-3"),   Q("4")};
  struct Power {
    mpq_class x;
    double d;
  };
  const std::vector<Power> powers = {
      {Q("2"), 2.5}, {Q("1/2"), -1.5}, {Q("10"), 0.25}, {Q("3"), 3.0}, {Q("7/5"), 11.0}};

  OracleChecks checks;
  for (int n : kWordCounts) {
    for (const mpq_class& a : expArguments) {
      FixedNumber x = At(a, n), out;
      const FixedNumber argument = x;
      FixedExp(out, x);
      checks.Add(Request("exp", n, {&argument}), argument, {out}, "exp " + a.get_str(), Slack(n));
    }
    for (const mpq_class& a : logArguments) {
      FixedNumber x = At(a, n), out;
      const FixedNumber argument = x;
      FixedLog(out, x);
      checks.Add(Request("log", n, {&argument}), argument, {out}, "log " + a.get_str(), Slack(n));
    }
    for (const mpq_class& a : angleArguments) {
      const FixedNumber x = At(a, n);
      FixedNumber c, s;
      FixedSinCos(x, c, s);
      checks.Add(Request("sincos", n, {&x}), x, {c, s}, "sincos " + a.get_str(), Slack(n));
    }
    for (const mpq_class& a : tangentArguments) {
      const FixedNumber x = At(a, n);
      FixedNumber out;
      FixedArcTan(out, x);
      checks.Add(Request("atan", n, {&x}), x, {out}, "atan " + a.get_str(), Slack(n));
    }
    for (const mpq_class& a : sineArguments) {
      const FixedNumber x = At(a, n);
      FixedNumber out;
      FixedSine(out, x);
      checks.Add(Request("sine", n, {&x}), x, {out}, "sine " + a.get_str(), Slack(n));
    }
    for (const auto& [a, b] :
         {std::pair{Q("1"), Q("2")}, std::pair{Q("-3"), Q("1/2")}, std::pair{Q("-1/5"), Q("-7")},
          std::pair{Q("5"), Q("-5")}, std::pair{Q("2/3"), Q("2/3")}}) {
      FixedNumber y = At(a, n), x = At(b, n), out;
      const std::string request = Request("atan2", n, {&y, &x});
      FixedArcTan2(out, y, x);
      checks.Add(request, MakeNumber(0, n), {out}, "atan2 " + a.get_str() + ", " + b.get_str(),
                 Slack(n));
    }
    for (const Power& p : powers) {
      const FixedNumber x = At(p.x, n);
      FixedNumber out;
      FixedPower(out, x, p.d);
      char d[32];
      std::snprintf(d, sizeof d, "%.17g", p.d);
      // The logarithm is scaled by d: its error grows by as much.
      checks.Add(Request("power", n, {&x}) + " " + d, x, {out}, "power " + p.x.get_str(),
                 Slack(n) + 4);
    }
  }
  checks.Run();
}

// Below 2^-1074 a double reads the argument as 0; the logarithm must still end
// and be right, at every count that holds such a value.
TEST(FixedTranscendentals, LogOfArgumentsBeyondDoublesEnds) {
  OracleChecks checks;
  for (int n : {19, 32, 64, 120}) {
    const int exponent = FractionBits(n) - 40;
    for (const mpz_class& w :
         {mpz_class(mpz_class(1) << 40), mpz_class((mpz_class(3) << 38) + 12345)}) {
      FixedNumber x = MakeNumber(w, n), out;
      ASSERT_EQ(x.ToDouble(), 0.0) << n;
      const FixedNumber argument = x;
      FixedLog(out, x);
      // The argument has only about 40 significant bits: so has its logarithm.
      checks.Add(Request("log", n, {&argument}), argument, {out},
                 "log 2^-" + std::to_string(exponent), FractionBits(n) - 30);
    }
  }
  checks.Run();
}

TEST(FixedTranscendentals, ExactCases) {
  for (int n : kWordCounts) {
    SCOPED_TRACE(n);
    const mpz_class one = IntegerFor(1, n);
    FixedNumber out;
    FixedNumber zero = MakeNumber(0, n);
    FixedExp(out, zero);
    EXPECT_EQ(ValueOf(out), one) << "exp 0";
    FixedNumber x = MakeNumber(one, n);
    FixedLog(out, x);
    EXPECT_EQ(ValueOf(out), 0) << "log 1";
    for (const mpz_class& w : {mpz_class(0), mpz_class(-one), mpz_class(-1)}) {
      x = MakeNumber(w, n);
      FixedLog(out, x);
      EXPECT_EQ(ValueOf(out), IntegerFor(100000, n)) << "log " << w;
      EXPECT_EQ(out.count, n);
    }
    FixedNumber c, s;
    FixedSinCos(MakeNumber(0, n), c, s);
    EXPECT_EQ(ValueOf(c), one);
    EXPECT_EQ(ValueOf(s), 0);
    FixedPower(out, MakeNumber(0, n), -1.0);
    EXPECT_EQ(ValueOf(out), 0) << "0^-1";
    EXPECT_EQ(out.count, n);
    // A negative base takes the logarithm's 100000: e^(100000 d), here e^-100000,
    // which no count holds; so is e^-1000000.
    FixedPower(out, At(-2, n), -1.0);
    EXPECT_EQ(ValueOf(out), 0) << "(-2)^-1";
    x = At(-1000000, n);
    FixedExp(out, x);
    EXPECT_EQ(ValueOf(out), 0) << "exp -1000000";
    // Integer parts beyond 32 bits, which the reduction cannot take off, end
    // at once: at 0 below and at the saturation above.
    struct Huge {
      mpz_class w;
      mpz_class expected;
    };
    const mpz_class unit = mpz_class(1) << FractionBits(n);
    for (const Huge& h : {Huge{mpz_class(-(mpz_class(1) << (64 * n - 1))), 0},
                          Huge{mpz_class(-(unit << 31) - 1), 0},
                          Huge{mpz_class(unit << 40), IntegerFor(100000000, n)},
                          Huge{mpz_class(unit << 31), IntegerFor(100000000, n)}}) {
      x = MakeNumber(h.w, n);
      FixedExp(out, x);
      EXPECT_EQ(ValueOf(out), h.expected) << "exp of " << h.w;
      EXPECT_EQ(ValueOf(x), h.w);
    }
  }
}

// exp 3 reduces by 1 and exp -2.5 by -1: the reduced argument is left in x
// (negated when below zero).
TEST(FixedTranscendentals, ExpLeavesTheReducedArgument) {
  struct Case {
    mpq_class x;
    mpq_class left;
  };
  for (const Case& c : {Case{3, 2}, Case{Q("-5/2"), Q("3/2")}, Case{Q("1/2"), Q("1/2")},
                        Case{Q("-7/4"), Q("7/4")}, Case{10, 2}, Case{-11, 2}}) {
    for (int n : {4, 16}) {
      FixedNumber x = At(c.x, n), out;
      FixedExp(out, x);
      EXPECT_EQ(ValueOf(x), IntegerFor(c.left, n)) << c.x << " at " << n;
    }
  }
}

TEST(FixedTranscendentals, ArcTan2SpecialPoints) {
  for (int n : kWordCounts) {
    SCOPED_TRACE(n);
    FixedNumber pi;
    ConstantAt(pi, FixedConstantPi(), n);
    const mpz_class piW = ValueOf(pi);
    mpz_class halfPi = piW / 2;
    struct Case {
      mpq_class y, x;
      mpz_class expected;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{0, 3, 0}, Case{0, -3, piW}, Case{2, 0, halfPi},
                          Case{-2, 0, -halfPi}}) {
      FixedNumber y = At(c.y, n), x = At(c.x, n), out;
      FixedArcTan2(out, y, x);
      EXPECT_EQ(ValueOf(out), c.expected) << c.y << ", " << c.x;
    }
    // y = x > 0 goes through pi/2 - atan(x / y), not atan(y / x).
    FixedNumber y = At(Q("5/4"), n), x = At(Q("5/4"), n), out, ratio = At(Q("5/4"), n), atanOne;
    ratio.Divide(x);
    FixedArcTan2(out, y, x);
    FixedArcTan(atanOne, ratio);
    EXPECT_EQ(ValueOf(out), halfPi - ValueOf(atanOne));
  }
}

// The Newton passes stop by the precision they reach, and never after
// floor(log2 n) + 2 of them.
TEST(FixedTranscendentals, ArcTanPassBound) {
  for (int n : kWordCounts) {
    int bound = 2;
    for (int m = n; m > 1; m /= 2) ++bound;
    int most = 0;
    for (const char* a : {"0", "1", "-1", "1/3", "100", "-7/9", "1/1000000", "5"}) {
      FixedNumber out;
      most = std::max(most, FixedArcTanPasses(out, At(Q(a), n)));
    }
    EXPECT_LE(most, bound) << n;
    EXPECT_GE(most, 1) << n;
    // From the double's 53 bits each pass doubles the correct bits, so about
    // log2(64n / 53) + 1 passes reach the last place: at these counts one
    // fewer than the bound, which only a precision test that never stops
    // would run into.
    if (n >= 8 && n <= 64) {
      EXPECT_LT(most, bound) << n;
    }
  }
  FixedNumber out;
  EXPECT_LE(FixedArcTanPasses(out, At(Q("2/3"), 4)), 4);
  EXPECT_LE(FixedArcTanPasses(out, At(Q("2/3"), 120)), 8);
}

// A large argument reduces by whole turns at once; the words must be those
// of one turn at a time. The most negative number, its own negation, reads
// as 2^66 turned down like any other (rather than as a negative angle whose
// series never ends).
TEST(FixedTranscendentals, SinCosOfLargeArgumentsEqualsTurnByTurn) {
  for (int n : {4, 16, 120}) {
    const mpz_class mostNegative = -(mpz_class(1) << (64 * n - 1));
    for (const mpq_class& a : {Q("1000"), Q("-12345678"), Q("99999999"),
                               mpq_class(mostNegative, mpz_class(1) << FractionBits(n))}) {
      const FixedNumber x = At(a, n);
      FixedNumber c, s;
      FixedSinCos(x, c, s);
      // The same angle reduced by single turns in big integers.
      mpz_class w = abs(ValueOf(x));
      FixedNumber pi;
      ConstantAt(pi, FixedConstantPi(), n);
      const mpz_class twoPi = 2 * ValueOf(pi);
      w -= (w / twoPi) * twoPi;
      FixedNumber reduced = MakeNumber(ValueOf(x) < 0 ? mpz_class(-w) : w, n), c2, s2;
      FixedSinCos(reduced, c2, s2);
      EXPECT_EQ(ValueOf(c), ValueOf(c2)) << a.get_d();
      EXPECT_EQ(ValueOf(s), ValueOf(s2)) << a.get_d();
    }
  }
}

}  // namespace
}  // namespace pluginshell
