#include "framework/ModuleLinkTime.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace framework {

namespace {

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

TEST(ModuleLinkTime, LinkTimeOfOurOwnProgramOnly) {
  // This test program carries its stamp (kelvane_link_stamp).
  const std::string text = GetProgramLinkTime();
  EXPECT_TRUE(HasShape(text, "Ull Dd dd:dd:dd dddd GMT (hhhhhhhh)")) << text;
  // Any address of the program's own code: HasShape is this test's.
  EXPECT_EQ(GetModuleLinkTime(reinterpret_cast<const void*>(&HasShape)), text);
  int local = 0;
  EXPECT_EQ(GetModuleLinkTime(&local), "");  // the stack is no module
  EXPECT_EQ(GetModuleLinkTime(nullptr), "");
  // A library without a stamp.
  EXPECT_EQ(GetModuleLinkTime(reinterpret_cast<const void*>(&std::strerror)), "");
}

}  // namespace

}  // namespace framework
