// Pictures and comparisons for the tests of bitmaps and BMP files.
#pragma once

#include <cstring>

#include "framework/AbstractBitmap.h"

namespace framework {

// Same size, format and pixels (row padding not compared).
inline bool SamePixels(AbstractBitmap& a, AbstractBitmap& b) {
  if (a.width != b.width || a.height != b.height || a.bytesPerPixel != b.bytesPerPixel) {
    return false;
  }
  for (int y = 0; y < a.height; ++y) {
    if (std::memcmp(a.GetRow(y), b.GetRow(y), size_t(a.width * a.bytesPerPixel)) != 0) {
      return false;
    }
  }
  return true;
}

// A picture with runs and noise in every row, so that run-length coding uses
// runs and stretches, and a colour table of its own.
inline void FillPicture(AbstractBitmap& bitmap) {
  for (int y = 0; y < bitmap.height; ++y) {
    uint8_t* row = bitmap.GetRow(y);
    for (int x = 0; x < bitmap.width * bitmap.bytesPerPixel; ++x) {
      row[x] = uint8_t(x < 12 ? 200 : (x / 3 * 7 + y) % 5 == 0 ? x * x / 7 : 1);
    }
  }
  ColourTableEntry table[256];
  for (int i = 0; i < 256; ++i) table[i] = {uint8_t(i), uint8_t(i * 3), uint8_t(255 - i), 0};
  bitmap.SetColourTable(table, 256);
}

}  // namespace framework
