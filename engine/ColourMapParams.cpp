/*
 * Turns an iteration count into a palette index or a blended colour. Prepare must run after speed,
 * acceleration or maximumIterations changes, because ScaleUnrounded works from the values it
 * derives. Scale rounds that position for PaletteIndex, while InterpolatedColour splits it into an
 * entry and a fraction; both wrap it through MappedIndex.
 */
#include "engine/ColourMapParams.h"

#include <cmath>

namespace engine {

namespace {

// The entry of a mapped position turned by the offset; both are taken modulo
// the mapped range so that no value of either can leave it.
int MappedIndex(int64_t position, int offset) {
  int64_t i = (position + offset) % kMappedIndexCount;
  // The remainder keeps the sign of the sum: -5 stays -5 and becomes 223 here.
  if (i < 0) i += kMappedIndexCount;
  return int(i);
}

}  // namespace

void ColourMapParams::Prepare() {
  inverseSpeed = 1.0 / speed;
  // At 1.0, k would be 0 and inverseK infinite, so the linear case leaves both untouched.
  if (acceleration == 1.0) {
    logarithmic = false;
    return;
  }
  logarithmic = true;
  const double a = std::pow((acceleration - 1.0) / 9.0, 3.0);
  const double b = std::pow(double(maximumIterations) + 1.0, 0.4);
  k = a * 27.0 / (b * 10.0);
  inverseK = 1.0 / k;
}

double ColourMapParams::ScaleUnrounded(int n) const {
  if (!logarithmic) return double(n) * inverseSpeed;
  return std::log(double(n) * k + 1.0) * inverseSpeed * inverseK;
}

int64_t ColourMapParams::Scale(int n) const {
  return int64_t(ScaleUnrounded(n) + 0.5);
}

int ColourMapParams::PaletteIndex(const uint8_t* byteTable, int n) const {
  if (n < 0 || n >= limit) return kInteriorIndex;
  if (byteTable && n <= 20000) return byteTable[n];
  return MappedIndex(Scale(n), offset) + kFirstMappedIndex;
}

Colour ColourMapParams::InterpolatedColour(const Colour palette[256], int n) const {
  if (n < 0 || n >= limit) return palette[kInteriorIndex];
  const double s = ScaleUnrounded(n);
  const double whole = std::trunc(s);
  const double f = interpolate ? s - whole : 0.0;
  const int i = MappedIndex(int64_t(whole), offset);
  const Colour c0 = palette[i + kFirstMappedIndex];
  // The last mapped entry blends into the first: i = 227 pairs entry 237 with entry 10.
  const Colour c1 = palette[(i + 1) % kMappedIndexCount + kFirstMappedIndex];
  Colour result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int b0 = int((c0 >> shift) & 0xff);
    const int b1 = int((c1 >> shift) & 0xff);
    result |= Colour(int(double(b1 - b0) * f + double(b0) + 0.5)) << shift;
  }
  return result;
}

}  // namespace engine
