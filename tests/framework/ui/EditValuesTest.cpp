/*
 * Runs the readers, steppers and cutter of edit box text over small tables of input and expected
 * result. Text without a number becomes the minimum in the clamped readers and nullopt in the
 * optional ones, and the steppers count it as zero. Each table loop streams its text into the
 * failure message, so a broken row names itself.
 */
#include "framework/ui/EditValues.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace framework::ui {
namespace {

TEST(EditValues, IntegersAreClampedAndNeverOverflow) {
  const struct {
    const char* text;
    int min, max, expected;
  } cases[] = {
      {"42", 3, 7200, 42},
      {"letters", 3, 7200, 3},
      {"", 3, 7200, 3},
      {"  17abc", 3, 7200, 17},  // the rest after the digits is ignored
      {"-5", 3, 7200, 3},
      {"9000", 3, 7200, 7200},
      {"99999999999999999999", 3, 7200, 7200},  // beyond int: the int limit, clamped
      {"-99999999999999999999", -10, 10, -10},
      {"2147483648", INT32_MIN, INT32_MAX, INT32_MAX},
      {"5", 10, 0, 0},  // crossed limits: raised to min, then lowered to max
  };
  // The text is read first and clamped after, so text without digits yields 3 here because that is
  // the minimum.
  for (const auto& c : cases)
    EXPECT_EQ(ParseEditIntClamped(c.text, c.min, c.max), c.expected) << c.text;
}

TEST(EditValues, OptionalReadsSaturateAndReportNoNumber) {
  const struct {
    const char* text;
    size_t maxBytes;
    std::optional<int> expected;
  } cases[] = {
      {"1000001", 30, 1000001},
      {"  -7 apples", 30, -7},
      {"letters", 30, std::nullopt},
      {"", 30, std::nullopt},
      {"-", 30, std::nullopt},
      {"99999999999999999999", 30, INT32_MAX},  // saturates, never wraps
      {"-99999999999999999999", 30, INT32_MIN},
      {"12345", 3, 123},  // only the first bytes are read
  };
  for (const auto& c : cases) EXPECT_EQ(ParseEditInt(c.text, c.maxBytes), c.expected) << c.text;

  // Text after the number is ignored as for integers, but size is treated differently: "1e999"
  // gives nullopt below, where an integer too large saturates.
  EXPECT_EQ(ParseEditNumber("12.5 zooms", 29), 12.5);
  EXPECT_EQ(ParseEditNumber("-90", 29), -90.0);
  for (const char* text : {"-inf", "inf", "nan", "1e999", "x", ""})
    EXPECT_EQ(ParseEditNumber(text, 29), std::nullopt) << text;
}

TEST(EditValues, NonFiniteNumbersNeverPass) {
  const struct {
    const char* text;
    double expected;
  } cases[] = {
      {"2.5", 2.5}, {"2.5 ", 2.5}, {"1e3", 100},  {"-70", -10},   {"nan", -10},
      {"NAN", -10}, {"inf", -10},  {"-inf", -10}, {"1e999", -10}, {"x", -10},
  };
  // Every -10 here is the lower limit. "inf" and "1e999" land there too, not on 100, because a
  // non-finite value counts as no number and not as a large one.
  for (const auto& c : cases) EXPECT_EQ(ParseEditDouble(c.text, -10, 100), c.expected) << c.text;
}

TEST(EditValues, StepsFromTheTextOrFromNothing) {
  EXPECT_EQ(StepEditIntValue("", 1, 0, 10), 1);  // the delta alone
  EXPECT_EQ(StepEditIntValue("abc", -1, 0, 10), 0);
  EXPECT_EQ(StepEditIntValue("5", 1, 0, 10), 6);
  EXPECT_EQ(StepEditIntValue("10", 1, 0, 10), 10);
  EXPECT_EQ(StepEditIntValue("2147483647", 1, INT32_MIN, INT32_MAX), INT32_MAX);
  EXPECT_EQ(StepEditDoubleValue("", 0.5, 0, 10), 0.5);
  EXPECT_EQ(StepEditDoubleValue("nan", 0.5, 0, 10), 0.5);
  EXPECT_EQ(StepEditDoubleValue("9.8", 0.5, 0, 10), 10);
  EXPECT_EQ(StepEditDoubleValue("1e308", 1e308, 0, 10), 10);  // overflow to infinity still clamps
  // 1 plus NaN is NaN, which a plain comparison with the limits would let through; the result has
  // to be the minimum.
  EXPECT_EQ(StepEditDoubleValue("1", std::numeric_limits<double>::quiet_NaN(), 0, 10), 0);
}

TEST(EditValues, CutsTextsBetweenCharacters) {
  EXPECT_EQ(CutText("abcdef", 3), "abc");
  EXPECT_EQ(CutText("ab", 3), "ab");
  // "é" is the two bytes C3 A9 after the "a", so a limit of 2 falls between them and the cut moves
  // back to 1 byte. A limit of 3 takes both.
  EXPECT_EQ(CutText("a\xc3\xa9z", 2), "a");  // never half of "é"
  EXPECT_EQ(CutText("a\xc3\xa9z", 3), "a\xc3\xa9");
}

}  // namespace
}  // namespace framework::ui
