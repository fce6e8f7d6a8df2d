/*
 * Checks reading and writing numbers as text by fixed rules that don't follow the user's locale.
 * The parsers skip leading blanks, take the longest number they find and ignore what follows;
 * FormatFixed writes the form that ParseDouble reads back. The two parsers differ on overflow:
 * ParseDouble fails, ParseInt gives the nearest limit.
 */
#include "framework/NumberText.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace framework {

namespace {

// An exponent or hex prefix without digits is left unread: "1e" gives 1 and "0xg" gives 0, one
// character each. Too large a number fails, too small a one becomes 0.
TEST(NumberText, ParseDoubleFollowsScanfRules) {
  // consumed: how far a scanner goes on after the number.
  const struct {
    const char* text;
    bool parses;
    double value;
    // Counts leading blanks too: three blanks and the seven characters of "-1.25e2" make 10.
    size_t consumed = 0;
  } cases[] = {
      {"2.5", true, 2.5, 3},
      {"2.5 ", true, 2.5, 3},
      {"  \t-1.25e2xyz", true, -125, 10},
      {"+7", true, 7, 2},
      {".5", true, 0.5, 2},
      {"5.", true, 5, 2},
      {"1e", true, 1, 1},
      {"0x1p3", true, 8, 5},
      {"-0x.8", true, -0.5, 5},
      {"0xg", true, 0, 1},
      {"-20000.000000", true, -20000, 13},
      {"1e-400,", true, 0, 6},
      {"", false, 0},
      {"   ", false, 0},
      {"letters", false, 0},
      {"+-1", false, 0},
      {"-", false, 0},
      {".", false, 0},
      {"nan", false, 0},
      {"-NaN", false, 0},
      {"inf", false, 0},
      {"Infinity", false, 0},
      {"1e400", false, 0},
      {"2,5", true, 2, 1},  // never the user's decimal comma
  };
  for (const auto& c : cases) {
    double value = -999;
    size_t consumed = 0;
    // Called both without and with the third argument, which is optional and must not change the
    // outcome.
    EXPECT_EQ(ParseDouble(c.text, &value), c.parses) << c.text;
    EXPECT_EQ(ParseDouble(c.text, &value, &consumed), c.parses) << c.text;
    if (c.parses) {
      EXPECT_EQ(value, c.value) << c.text;
      EXPECT_EQ(consumed, c.consumed) << c.text;
    }
  }
}

TEST(NumberText, ParseDoubleRoundTripsFormatFixed) {
  for (double value : {0.1, -1234.5678905, 3.14159265358979, 1e15, -0.0}) {
    double back = 0;
    ASSERT_TRUE(ParseDouble(FormatFixed(value, 6), &back));
    // Six decimals round by at most half of 1e-6, hence the tolerance.
    EXPECT_NEAR(back, value, 5e-7);
  }
}

// A number out of range still counts as parsed: 2147483648 is one above INT_MAX and gives INT_MAX.
TEST(NumberText, ParseIntFollowsScanfRulesAndSaturates) {
  const struct {
    const char* text;
    bool parses;
    int value;
  } cases[] = {
      {"42", true, 42},
      {" -17abc", true, -17},
      {"+3", true, 3},
      {"007", true, 7},
      {"2147483647", true, INT_MAX},
      {"2147483648", true, INT_MAX},
      {"-2147483648", true, INT_MIN},
      {"-99999999999999999999", true, INT_MIN},
      {"", false, 0},
      {"x1", false, 0},
      {"-", false, 0},
      {"+-1", false, 0},
  };
  for (const auto& c : cases) {
    int value = -1;
    EXPECT_EQ(ParseInt(c.text, &value), c.parses) << c.text;
    if (c.parses) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

// The width is a minimum, so 123.456 stays whole at width 2. Zeros go between sign and digits:
// -5.5 at width 6 becomes "-005.5".
TEST(NumberText, FormatFixedMatchesPrintfInTheCLocale) {
  const struct {
    double value;
    int decimals;
    int width;
    char fill;
    const char* text;
  } cases[] = {
      {2.5, 6, 0, ' ', "2.500000"},
      {-20000, 6, 0, ' ', "-20000.000000"},
      {999.5, 0, 0, ' ', "1000"},
      {0.125, 2, 0, ' ', "0.12"},  // halves round to even, as printf does
      {1.5, 1, 6, ' ', "   1.5"},
      {5.5, 1, 4, '0', "05.5"},
      {-5.5, 1, 6, '0', "-005.5"},
      {123.456, 3, 2, ' ', "123.456"},
      {-0.0, 2, 0, ' ', "-0.00"},
      {NAN, 2, 0, ' ', "nan"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatFixed(c.value, c.decimals, c.width, c.fill), c.text) << c.text;
  }
}

}  // namespace

}  // namespace framework
