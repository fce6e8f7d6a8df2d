// One entry of a colour table, as BMP files and bitmaps store it.
#pragma once

#include <cstdint>

namespace framework {

struct ColourTableEntry {
  uint8_t blue = 0;
  uint8_t green = 0;
  uint8_t red = 0;
  uint8_t unused = 0;
  bool operator==(const ColourTableEntry&) const = default;
};
static_assert(sizeof(ColourTableEntry) == 4);

}  // namespace framework
