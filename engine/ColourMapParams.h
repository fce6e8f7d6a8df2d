// How iteration counts become palette indexes and colours: the mapping values
// a user sets (offset, acceleration, speed, interpolation) and what is derived
// from them. One record belongs to every grid; posters and iteration movies
// build their own.
#pragma once

#include <cstdint>

namespace engine {

// Counts cycle through palette entries 10 to 237; 238 is the interior colour
// (inside points, cells not calculated, counts at or beyond the limit) and
// 239 the fill of flat areas in Edges mode.
inline constexpr int kFirstMappedIndex = 10;
inline constexpr int kMappedIndexCount = 228;
inline constexpr int kInteriorIndex = 238;
inline constexpr int kEdgeFillIndex = 239;

// A palette or bitmap colour as a 32-bit word: blue in the low byte, then
// green and red (the byte order of a true-colour pixel).
using Colour = uint32_t;

struct ColourMapParams {
  // The mapping values.
  int offset = 0;             // 0..227
  double acceleration = 1.0;  // 1 linear, up to 10 ever more logarithmic
  double speed = 1.0;         // counts per palette step, 0.1..30
  bool interpolate = false;   // blend neighbouring entries in true colour
  // The limits the record is built for.
  int maximumIterations = 0;  // the logarithmic scale spans this many counts
  int limit = 0;              // counts at or above it show as the interior
  // Derived by Prepare.
  double inverseSpeed = 1.0;
  double k = 1.0;
  double inverseK = 1.0;
  bool logarithmic = false;

  // Derives the inverse speed and the logarithmic scale from the values.
  void Prepare();
  // The mapped position of a count (n >= 0), rounded. 64-bit: a slow speed at
  // a limit of hundreds of millions maps far beyond an int.
  int64_t Scale(int n) const;
  // Scale before rounding.
  double ScaleUnrounded(int n) const;
  // The palette index of a value. `byteTable`, when given, is indexed by the
  // value for 0 <= n <= 20000 (a grid's centred table).
  int PaletteIndex(const uint8_t* byteTable, int n) const;
  // The colour of a value, blended between neighbouring entries when
  // interpolate is on.
  Colour InterpolatedColour(const Colour palette[256], int n) const;

  bool SameValues(const ColourMapParams& other) const {
    return offset == other.offset && acceleration == other.acceleration && speed == other.speed &&
           interpolate == other.interpolate;
  }
};

}  // namespace engine
