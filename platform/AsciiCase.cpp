/*
 * Compares byte texts with ASCII letters folded to lower case; the equality test rests on the
 * ordering one.
 */
#include "platform/AsciiCase.h"

#include <algorithm>

namespace platform {

int CompareIgnoreAsciiCase(std::string_view a, std::string_view b) {
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    // The unsigned cast sorts bytes from 0x80 up after ASCII, even where char is signed.
    const int ca = static_cast<unsigned char>(AsciiToLower(a[i]));
    const int cb = static_cast<unsigned char>(AsciiToLower(b[i]));
    if (ca != cb) return ca - cb;
  }
  // The shorter text sorts first, as its terminating zero would.
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareIgnoreAsciiCase(a, b) == 0;
}

}  // namespace platform
