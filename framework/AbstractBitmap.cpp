/*
 * Supplies the pixel reads and writes that work for every bitmap kind, built on the derived
 * class's GetPixelAddress and GetColourTable. The colour readers share ReadColour, which looks an
 * 8-bit pixel up in the colour table and takes three bytes straight from a true-colour one.
 * Coordinates are not checked on the way, so callers keep them inside the bitmap; CopyTo relies on
 * the clipping in CopyRect.
 */
#include "framework/AbstractBitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace framework {

namespace {

// Blue, green and red of a pixel; table is the colour table for 8-bit bitmaps.
void ReadColour(AbstractBitmap& bitmap, const ColourTableEntry* table, int x, int y,
                double out[3]) {
  const uint8_t* pixel = bitmap.GetPixelAddress(x, y);
  if (table) {
    const ColourTableEntry& entry = table[*pixel];
    out[0] = entry.blue;
    out[1] = entry.green;
    out[2] = entry.red;
  } else {
    out[0] = pixel[0];
    out[1] = pixel[1];
    out[2] = pixel[2];
  }
}

}  // namespace

uint8_t AbstractBitmap::GetPixelIndex(int x, int y) {
  return *GetPixelAddress(x, y);
}

uint8_t* AbstractBitmap::GetPixelRGB(uint8_t out[4], int x, int y) {
  double colour[3];
  ReadColour(*this, bytesPerPixel == 1 ? GetColourTable() : nullptr, x, y, colour);
  // The doubles hold whole numbers from 0 to 255, so the cast loses nothing.
  for (int i = 0; i < 3; ++i) out[i] = uint8_t(colour[i]);
  out[3] = 0;
  return out;
}

double* AbstractBitmap::GetPixelRGBDouble(double out[4], int x, int y) {
  ReadColour(*this, bytesPerPixel == 1 ? GetColourTable() : nullptr, x, y, out);
  out[3] = 0;
  return out;
}

uint8_t* AbstractBitmap::GetPixelBilinear(uint8_t out[4], double x, double y) {
  // The colour table is fetched once: in palette mode each fetch refills it.
  const ColourTableEntry* table = bytesPerPixel == 1 ? GetColourTable() : nullptr;
  // The cast truncates toward zero, so u and v are fractions from 0 up to 1 only for coordinates
  // that are not negative.
  const int ix = int(x);
  const int iy = int(y);
  const double u = x - ix;
  const double v = y - iy;
  double sum[3] = {0, 0, 0};
  auto add = [&](int px, int py, double weight) {
    double colour[3];
    ReadColour(*this, table, px, py, colour);
    for (int i = 0; i < 3; ++i) sum[i] += colour[i] * weight;
  };
  // At (2.25, 3.5), pixels (2, 3) and (2, 4) weigh 0.375 each and (3, 3) and (3, 4) 0.125 each, 1
  // in total.
  add(ix, iy, (1 - u) * (1 - v));
  if (u > 0) {
    add(ix + 1, iy, u * (1 - v));
    if (v > 0) add(ix + 1, iy + 1, u * v);
  }
  if (v > 0) add(ix, iy + 1, (1 - u) * v);
  for (int i = 0; i < 3; ++i) out[i] = uint8_t(sum[i] + 0.5);
  out[3] = 0;
  return out;
}

void AbstractBitmap::SetPixelRGB(int x, int y, uint8_t blue, uint8_t green, uint8_t red) {
  if (bytesPerPixel < 3) return;  // three bytes would run past an 8-bit pixel
  uint8_t* pixel = GetPixelAddress(x, y);
  pixel[0] = blue;
  pixel[1] = green;
  pixel[2] = red;
}

void AbstractBitmap::CopyTo(AbstractBitmap* destination) {
  CopyRect(destination, 0, 0, width, height, 0, 0);
}

}  // namespace framework
