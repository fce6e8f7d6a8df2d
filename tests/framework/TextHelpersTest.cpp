#include "framework/DebugPrint.h"
#include "framework/ModuleLinkTime.h"
#include "framework/ReadableNumbers.h"
#include "framework/TextHelpers.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/DebugOutput.h"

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

TEST(TextHelpers, FormatDurationTable) {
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

TEST(TextHelpers, FormatThousandsTable) {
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

TEST(TextHelpers, FixedBuffersAreNeverOverrun) {
  char buffer[16] = "abc";
  EXPECT_EQ(AppendFormat(buffer, 8, "%d", 12), 2);
  EXPECT_STREQ(buffer, "abc12");
  EXPECT_EQ(AppendFormat(buffer, 8, "%s", "xyzw"), 2);  // cut at the buffer's end
  EXPECT_STREQ(buffer, "abc12xy");
  EXPECT_EQ(AppendFormat(buffer, 8, "more"), 0);
  EXPECT_STREQ(buffer, "abc12xy");

  char small[10];
  FormatDuration(90061, small, sizeof small);
  EXPECT_STREQ(small, "1 day, 1:");
  FormatThousands(small, 4, 0, 1234567);
  EXPECT_STREQ(small, "1,2");

  char line[kCommandLineSize] = "Reelplay";
  EXPECT_EQ(AppendToCommandLine(line, " %s", "/movies/a b.kvz"), 16);
  EXPECT_STREQ(line, "Reelplay /movies/a b.kvz");
  char sized[1000] = "";
  EXPECT_EQ(AppendFormat<1000>(sized, "%0999d", 1), 999);
  EXPECT_EQ(AppendFormat<1000>(sized, "x"), 0);
}

TEST(TextHelpers, FormatStringGrowsAsNeeded) {
  EXPECT_EQ(FormatString("%d bit calcs", 256), "256 bit calcs");
  const std::string long_text(5000, 'q');
  EXPECT_EQ(FormatString("<%s>", long_text.c_str()), "<" + long_text + ">");
}

std::vector<std::string> g_lines;
void CaptureLine(const char* text, size_t length) {
  g_lines.emplace_back(text, length);
}

TEST(TextHelpers, DebugPrintEndsLinesWithCrLfAndCutsLongOnes) {
  g_lines.clear();
  platform::SetDebugOutputHook(CaptureLine);
  DebugPrint("%f sec for '%s'\n", 1.5, "label");
  DebugPrint("no newline");
  DebugPrint("%s\n", std::string(2000, 'x').c_str());
  DebugPrint("%s\n", std::string(1022, 'y').c_str());
  platform::SetDebugOutputHook(nullptr);
  ASSERT_EQ(g_lines.size(), 4u);
  EXPECT_EQ(g_lines[0], "1.500000 sec for 'label'\r\n");
  EXPECT_EQ(g_lines[1], "no newline");
  EXPECT_EQ(g_lines[2], std::string(1023, 'x'));  // cut before its newline
  EXPECT_EQ(g_lines[3], std::string(1022, 'y') + "\r\n");
}

// Whether text has the shape: U upper-case letter, l lower-case letter, d
// digit, D digit or blank, h lower-case hexadecimal digit, anything else as is.
bool HasShape(const std::string& text, const std::string& shape) {
  if (text.size() != shape.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool digit = c >= '0' && c <= '9';
    bool fits = false;
    switch (shape[i]) {
      case 'U':
        fits = c >= 'A' && c <= 'Z';
        break;
      case 'l':
        fits = c >= 'a' && c <= 'z';
        break;
      case 'd':
        fits = digit;
        break;
      case 'D':
        fits = digit || c == ' ';
        break;
      case 'h':
        fits = digit || (c >= 'a' && c <= 'f');
        break;
      default:
        fits = c == shape[i];
        break;
    }
    if (!fits) return false;
  }
  return true;
}

TEST(TextHelpers, LinkTimeOfOurOwnProgramOnly) {
  // This test program carries its stamp (kelvane_link_stamp).
  const std::string text = GetProgramLinkTime();
  EXPECT_TRUE(HasShape(text, "Ull Dd dd:dd:dd dddd GMT (hhhhhhhh)")) << text;
  EXPECT_EQ(GetModuleLinkTime(reinterpret_cast<const void*>(&GetProgramLinkTime)), text);
  int local = 0;
  EXPECT_EQ(GetModuleLinkTime(&local), "");  // the stack is no module
  EXPECT_EQ(GetModuleLinkTime(nullptr), "");
  // A library without a stamp.
  EXPECT_EQ(GetModuleLinkTime(reinterpret_cast<const void*>(&std::strerror)), "");
}

}  // namespace

}  // namespace framework
