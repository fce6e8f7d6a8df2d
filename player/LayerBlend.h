// The software compositor's drawing of one layer: a keyframe scaled
// bilinearly into a rectangle of a 4-byte output bitmap and blended over it,
// leaving out a hole that a deeper opaque layer covers.
//
// Each output column's two source columns and weight are found once per
// layer; each source row is interpolated across the output columns once per
// layer, into a cache of two float rows; output rows then blend the two rows
// they lie between, four pixels at a time.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "framework/AbstractBitmap.h"
#include "player/NoGdiBitmap.h"

namespace player {

// An integer rectangle left undrawn, right and bottom exclusive; all zeros
// (or any empty rectangle) for none.
struct LayerHole {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// Layers wider than this many output pixels are not drawn.
inline constexpr double kMaxLayerColumns = 65535;

// The output columns (or rows) a layer from `from` to `to` draws: those from
// ceil(from) to floor(to), exclusive. An edge within kLayerEdgeSlack of a
// whole number lies on it: at a keyframe position the layer's edges fall on
// the output's own, and a rounding error of 1e-14 there would otherwise
// leave the first or last column of the frame before uncovered.
inline constexpr double kLayerEdgeSlack = 1e-6;
inline double FirstLayerPixel(double from) {
  return std::ceil(from - kLayerEdgeSlack);
}
inline double EndLayerPixel(double to) {
  return std::floor(to + kLayerEdgeSlack);
}

class LayerBlender {
 public:
  // Draws the (sx, sy, sw, sh) rectangle of the source into the rectangle
  // (x, y, width, height) of the destination, whose pixels have 4 bytes
  // (blue, green, red, 0), over the output pixels whose centres the
  // rectangle holds (columns FirstLayerPixel(x) to EndLayerPixel(x + width)),
  // clipped to the destination and less the hole. Alpha (0..1) blends the
  // layer over what is there; at 255/255 it replaces it. The source has 1
  // byte a pixel (through its colour table, rotated by cycleOffset places
  // for colour cycling), 3 or 4. With tint, the colours of odd and even
  // layerIndex are tinted differently, so that each layer's outline shows.
  // Nothing is drawn for an empty or non-finite rectangle, a layer wider
  // than kMaxLayerColumns, or another destination format. True when any
  // pixel was written.
  bool BlendLayer(const NoGdiBitmap& source, framework::AbstractBitmap* destination, double x,
                  double y, double width, double height, double sx, double sy, double sw, double sh,
                  const LayerHole& hole, double alpha, int layerIndex, int cycleOffset, bool tint);

  // A colour as four floats: blue, green, red, 0.
  struct alignas(16) Pixel4 {
    float c[4];
  };

 private:
  // The source row r interpolated across the output columns, into out.
  void InterpolateRow(const NoGdiBitmap& source, int r, Pixel4* out);
  // The cache rows holding source rows r0 and r1, converting what is missing.
  void PrepareRows(const NoGdiBitmap& source, int r0, int r1, const Pixel4** row0,
                   const Pixel4** row1);

  // Per output column: the two source columns and the first one's weight.
  // For 3- and 4-byte sources the columns count from firstSourceColumn_.
  std::vector<int32_t> tap0_, tap1_;
  std::vector<float> weight_;
  int firstSourceColumn_ = 0;
  // One source row as floats, from firstSourceColumn_ (3- and 4-byte
  // sources).
  std::vector<Pixel4> sourceRow_;
  Pixel4 palette_[256];
  // The row cache: two interpolated rows and the source rows they hold.
  std::vector<Pixel4> cache_[2];
  int cachedRow_[2] = {-1, -1};
};

}  // namespace player
