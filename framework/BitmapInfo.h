// The pixel format of a bitmap as BMP files describe it: the 40-byte
// information header and the 256-entry colour table.
#pragma once

#include <cstdint>

#include "framework/ColourTableEntry.h"

namespace framework {

// The 40-byte information header of a BMP file (little-endian in the file).
struct BitmapInfoHeader {
  uint32_t size = 40;
  int32_t width = 0;
  int32_t height = 0;  // positive: rows stored bottom-up
  uint16_t planes = 1;
  uint16_t bitCount = 0;
  uint32_t compression = 0;  // 0 none, 1 run-length coded 8-bit
  uint32_t sizeImage = 0;
  int32_t xPelsPerMeter = 0;
  int32_t yPelsPerMeter = 0;
  uint32_t clrUsed = 0;
  uint32_t clrImportant = 0;
};
static_assert(sizeof(BitmapInfoHeader) == 40);

// The pixel format of a bitmap: its header and its colour table.
struct BitmapInfo {
  BitmapInfoHeader header;
  ColourTableEntry colours[256];
};

}  // namespace framework
