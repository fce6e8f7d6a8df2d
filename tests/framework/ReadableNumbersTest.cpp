/*
 * Checks the texts for durations and for grouped numbers against tables, then what is left when
 * the buffer is too short. Both helpers format into 100 bytes, more than the tables' texts need,
 * so cutting only shows in the last test, which calls the formatters directly.
 */
#include "framework/ReadableNumbers.h"

#include <gtest/gtest.h>

#include <string>

namespace framework {

namespace {

std::string Duration(double seconds) {
  char buffer[100];
  FormatDuration(seconds, buffer, sizeof buffer);
  return buffer;
}

std::string Thousands(int decimals, double value) {
  char buffer[100];
  FormatThousands(buffer, sizeof buffer, decimals, value);
  return buffer;
}

// Tenths show below an hour, whole seconds from there on, and a day count goes in front from
// 86400: 90061 = 86400 + 3600 + 60 + 1 gives "1 day, 1:01:01".
TEST(ReadableNumbers, FormatDurationTable) {
  const struct {
    double seconds;
    const char* text;
  } cases[] = {
      {0, "0:00.0"},
      {65.5, "1:05.5"},
      {59.96, "0:60.0"},  // the minute is not carried
      {599.94, "9:59.9"},
      {3599.9, "59:59.9"},
      {3600, "1:00:00"},
      {3725, "1:02:05"},
      {3725.99, "1:02:05"},  // whole seconds, truncated
      {86400, "1 day, 0:00:00"},
      {90061, "1 day, 1:01:01"},
      {2 * 86400 + 59, "2 days, 0:00:59"},
      {-5, "0:00.0"},
      {-0.0, "0:00.0"},
      {1e15, "11574074074 days, 1:46:40"},
      {1e300, "11574074074 days, 1:46:40"},  // from a damaged movie file: capped
  };
  for (const auto& c : cases) EXPECT_EQ(Duration(c.seconds), c.text) << c.seconds;
}

// Commas start at a value of 1000: 999.5 rounds up to "1000" and still gets none.
TEST(ReadableNumbers, FormatThousandsTable) {
  const struct {
    int decimals;
    double value;
    const char* text;
  } cases[] = {
      {0, 999.5, "1000"},  // the short form rounds
      {2, 12.345, "12.35"},
      {0, -5000, "-5000"},
      {0, 1000, "1,000"},
      {0, 1000000, "1,000,000"},
      {2, 1234567.891, "1,234,567.89"},
      {2, 1000.29, "1,000.29"},  // one rounding only: the value as written
      {1, 1999.99, "1,999.9"},   // the long form truncates
      {3, 1000.5, "1,000.500"},
      {0, 1234567890123.0, "1,234,567,890,123"},
      {0, 1e15, "1,000,000,000,000,000"},
  };
  for (const auto& c : cases) EXPECT_EQ(Thousands(c.decimals, c.value), c.text) << c.text;
}

TEST(ReadableNumbers, CutAtTheBuffersEnd) {
  char small[10];
  FormatDuration(90061, small, sizeof small);
  EXPECT_STREQ(small, "1 day, 1:");
  // The size passed is 4, not the array's 10: three characters and the NUL.
  FormatThousands(small, 4, 0, 1234567);
  EXPECT_STREQ(small, "1,2");
}

}  // namespace

}  // namespace framework
