// Case-insensitive comparison of byte texts that folds ASCII letters only, so
// that names compare the same whatever locale the program runs in.
#pragma once

#include <string_view>

namespace platform {

constexpr char AsciiToLower(char c) {
  return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Negative, zero or positive as a sorts before, equal to or after b: ASCII
// letters folded to lower case, every other byte compared unsigned.
int CompareIgnoreAsciiCase(std::string_view a, std::string_view b);

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b);

}  // namespace platform
