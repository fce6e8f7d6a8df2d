#include "platform/AsciiCase.h"

#include <gtest/gtest.h>

namespace {

struct CompareCase {
  const char* a;
  const char* b;
  int sign;
};

TEST(AsciiCase, ComparesLikeStricmp) {
  const CompareCase cases[] = {
      {"abc", "ABC", 0},
      {"a", "B", -1},
      {"b", "A", 1},
      {"", "", 0},
      {"ab", "abc", -1},
      {"abc", "ab", 1},
      {"_", "a", -1},        // '_' (0x5f) sorts before 'a',
                             // although after 'A'
      {"\xe9", "a", 1},      // bytes above 0x7f compare unsigned
      {"\xc9", "\xe9", -1},  // and are not folded
  };
  for (const CompareCase& c : cases) {
    const int result = platform::CompareIgnoreAsciiCase(c.a, c.b);
    EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
  }
  EXPECT_TRUE(platform::EqualsIgnoreAsciiCase("WindowPositions", "windowpositions"));
  EXPECT_FALSE(platform::EqualsIgnoreAsciiCase("Width", "Widt"));
}

}  // namespace
