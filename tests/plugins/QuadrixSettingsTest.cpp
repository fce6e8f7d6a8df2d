// Quadrix's letter code as the setup dialog reads it, and Randomize's rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "plugins/quadrix/QuadrixFloat.h"
#include "plugins/quadrix/QuadrixRandom.h"
#include "plugins/quadrix/QuadrixSettings.h"

namespace quadrix {
namespace {

TEST(QuadrixCode, ParseTable) {
  struct Case {
    const char* code;
    CodeResult result;
    const char* letters;  // what the block then reads as
  };
  // Lower case reads as upper and a short code is filled up with M. Thirteen letters are the first
  // length refused, and the code ending in "-" has exactly twelve characters, so it fails for its
  // content and not its length.
  const Case cases[] = {
      {"EHPLWTDJRCAP", CodeResult::kAccepted, "EHPLWTDJRCAP"},
      {"ehpl", CodeResult::kAccepted, "EHPLMMMMMMMM"},
      {"", CodeResult::kAccepted, "MMMMMMMMMMMM"},
      {"Zz  ", CodeResult::kAccepted, "ZZMMMMMMMMMM"},
      {"ABCDEFGHIJKLM", CodeResult::kTooLong, nullptr},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", CodeResult::kTooLong, nullptr},
      {"ABC1", CodeResult::kNotLetters, nullptr},
      {"ABCDEFGHIJK-", CodeResult::kNotLetters, nullptr},
      {"\xc4", CodeResult::kNotLetters, nullptr},
  };
  for (const Case& c : cases) {
    QuadrixSettings settings;
    // The pattern makes sure that version and every coefficient checked below were written by
    // ParseCode and not left over.
    std::memset(&settings, 0x55, sizeof settings);
    ASSERT_EQ(ParseCode(c.code, settings), c.result) << c.code;
    if (c.result != CodeResult::kAccepted) continue;
    EXPECT_EQ(Letters(settings), c.letters) << c.code;
    EXPECT_EQ(settings.version, 0);
  }
  // Padding stands for "M" (2^-52), a typed blank for exactly 0.
  QuadrixSettings settings;
  ASSERT_EQ(ParseCode("Zz  ", settings), CodeResult::kAccepted);
  EXPECT_EQ(settings.coefficient[0], 25 * 0.1 - 1.2);
  EXPECT_EQ(settings.coefficient[2], 0.0);
  EXPECT_EQ(settings.coefficient[4], std::ldexp(1.0, -52));
}

TEST(QuadrixCode, LettersOfValuesOutsideTheirRange) {
  // Values beyond either end give the nearest letter, A or Z, and NaN gives M, so there is a
  // letter for whatever a block holds.
  EXPECT_EQ(CoefficientLetter(-5.0), 'A');
  EXPECT_EQ(CoefficientLetter(7.0), 'Z');
  EXPECT_EQ(CoefficientLetter(std::nan("")), 'M');
  EXPECT_EQ(CoefficientTenths(LetterValue('A')), -12);
  EXPECT_EQ(CoefficientTenths(LetterValue('Z')), 13);
  EXPECT_EQ(CoefficientTenths(0.0), 0);
}

// Every draw that Randomize accepts passes its rule when the rule is run again
// here, and draws only the letters A to Y.
TEST(QuadrixRandomize, AcceptedDrawsHaveDetailNearTheOrigin) {
  // A fixed seed makes the twenty draws the same in every run. The generator is the shared one
  // that QuadrixRandomize draws from.
  QuadrixRandom::Instance().Seed(12345);
  for (int draw = 0; draw < 20; ++draw) {
    QuadrixSettings settings;
    QuadrixDefaults(settings);
    settings.version = 0x1234;
    QuadrixRandomize(settings);
    EXPECT_EQ(settings.version, 0x1234) << "the first bytes stay";
    for (const double v : settings.coefficient) {
      // Recovers the drawn number n by rounding and rebuilds n / 10.0 - 1.2, which must match
      // exactly: -0.5 gives n = 7, and 7 / 10.0 - 1.2 is the same double again.
      EXPECT_EQ(v, std::round((v + 1.2) * 10) / 10.0 - 1.2);
      EXPECT_LE(CoefficientLetter(v), 'Y');
    }
    double x = 0, y = 0;
    int count = 0;
    while (count < 1000) {
      QuadrixStep(settings.coefficient, x, y);
      ++count;
      if (x * x + y * y >= 1e6) break;
    }
    // The orbit of the origin must reach a squared distance of 1e6, but not within 100 steps. A
    // count of 1000 means it stayed inside or left only at the last step, and both are refused.
    EXPECT_GE(count, 101);
    EXPECT_LE(count, 999);
  }
}

TEST(QuadrixRandomize, GeneratorSpansFifteenBits) {
  QuadrixRandom random;
  random.Seed(1);
  // Both start at the opposite end, so each has to be moved by real draws. The generator is a
  // local one and leaves the shared sequence alone.
  int lowest = QuadrixRandom::kMax, highest = 0;
  for (int i = 0; i < 200000; ++i) {
    const int r = random.Next();
    lowest = std::min(lowest, r);
    highest = std::max(highest, r);
  }
  EXPECT_EQ(lowest, 0);
  EXPECT_EQ(highest, QuadrixRandom::kMax);
}

}  // namespace
}  // namespace quadrix
