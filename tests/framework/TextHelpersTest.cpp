/*
 * Checks that formatted text is cut to fit fixed buffers, with the return value counting only the
 * characters really added, and that FormatString has no such limit.
 */
#include "framework/TextHelpers.h"

#include <gtest/gtest.h>

#include <string>

namespace framework {

namespace {

TEST(TextHelpers, FixedBuffersAreNeverOverrun) {
  char buffer[16] = "abc";
  EXPECT_EQ(AppendFormat(buffer, 8, "%d", 12), 2);
  EXPECT_STREQ(buffer, "abc12");
  // "abc12" and the terminator take six of the eight bytes, leaving room for two more characters.
  EXPECT_EQ(AppendFormat(buffer, 8, "%s", "xyzw"), 2);  // cut at the buffer's end
  EXPECT_STREQ(buffer, "abc12xy");
  EXPECT_EQ(AppendFormat(buffer, 8, "more"), 0);
  EXPECT_STREQ(buffer, "abc12xy");

  char line[kCommandLineSize] = "Reelplay";
  EXPECT_EQ(AppendToCommandLine(line, " %s", "/movies/a b.kvz"), 16);
  EXPECT_STREQ(line, "Reelplay /movies/a b.kvz");
  char sized[1000] = "";
  // 999 digits plus the terminator fill the array exactly.
  EXPECT_EQ(AppendFormat<1000>(sized, "%0999d", 1), 999);
  EXPECT_EQ(AppendFormat<1000>(sized, "x"), 0);
}

TEST(TextHelpers, FormatStringGrowsAsNeeded) {
  EXPECT_EQ(FormatString("%d bit calcs", 256), "256 bit calcs");
  const std::string long_text(5000, 'q');
  EXPECT_EQ(FormatString("<%s>", long_text.c_str()), "<" + long_text + ">");
}

}  // namespace

}  // namespace framework
