/*
 * Scales a source rectangle into a destination bitmap in two passes, across and then down, and
 * copies, blends or tints the result over what is there. BlendLayer clips the target, fills the
 * column taps and weights and the palette or source range, and only then walks the output rows.
 * For each row PrepareRows supplies two source rows, calling InterpolateRow for what the cache
 * lacks, and a span function mixes them into bytes. The row functions rely on that setup. The
 * tables and cache are members reused from layer to layer, so one blender cannot serve two threads
 * at once.
 */
#include "player/LayerBlend.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "player/FrameDecoding.h"

namespace player {

namespace {

using Pixel4 = LayerBlender::Pixel4;

// q x r1 + p x r0 of one pixel.
inline __m128 Mix(const Pixel4* r0, const Pixel4* r1, __m128 p, __m128 q) {
  // The aligned loads need Pixel4's 16-byte alignment; an array of plain floats could fault here.
  return _mm_add_ps(_mm_mul_ps(_mm_load_ps(r1->c), q), _mm_mul_ps(_mm_load_ps(r0->c), p));
}

// Four pixels of 4 floats each, rounded to the nearest integer (ties to
// even) and saturated to 0..255, as 16 bytes.
inline __m128i Pack4(__m128 a, __m128 b, __m128 c, __m128 d) {
  // Both packs saturate, so no clamp is needed: 300 passes the 16-bit step and ends as 255, -5
  // ends as 0.
  const __m128i low = _mm_packs_epi32(_mm_cvtps_epi32(a), _mm_cvtps_epi32(b));
  const __m128i high = _mm_packs_epi32(_mm_cvtps_epi32(c), _mm_cvtps_epi32(d));
  return _mm_packus_epi16(low, high);
}

// The one-pixel counterpart of Pack4, with the same rounding and saturation, so a span's last
// pixels match those done in fours.
inline void Store1(uint8_t* out, __m128 value) {
  __m128i v = _mm_cvtps_epi32(value);
  v = _mm_packs_epi32(v, v);
  v = _mm_packus_epi16(v, v);
  const int32_t bytes = _mm_cvtsi128_si32(v);
  std::memcpy(out, &bytes, 4);
}

// Interleaving with zeros twice widens each byte to an unsigned 32-bit integer, so 200 stays 200
// and does not turn negative.
inline __m128 Load1(const uint8_t* in) {
  int32_t bytes;
  std::memcpy(&bytes, in, 4);
  const __m128i zero = _mm_setzero_si128();
  const __m128i v = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), zero), zero);
  return _mm_cvtepi32_ps(v);
}

// The pixels become the two rows' mix, rounded.
void CopySpan(const Pixel4* r0, const Pixel4* r1, float p, float q, int count, uint8_t* out) {
  const __m128 vp = _mm_set1_ps(p), vq = _mm_set1_ps(q);
  int i = 0;
  // Only whole groups of four go through here: a count of 7 takes one group and leaves three
  // pixels to the loop below, so nothing beyond the span is touched.
  for (; i + 4 <= count; i += 4) {
    const __m128i packed =
        Pack4(Mix(r0 + i, r1 + i, vp, vq), Mix(r0 + i + 1, r1 + i + 1, vp, vq),
              Mix(r0 + i + 2, r1 + i + 2, vp, vq), Mix(r0 + i + 3, r1 + i + 3, vp, vq));
    // A span may start at any output pixel, hence the unaligned store.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), packed);
  }
  for (; i < count; ++i) Store1(out + 4 * i, Mix(r0 + i, r1 + i, vp, vq));
}

// The pixels become mix x alpha + old x (1 - alpha), rounded.
void BlendSpan(const Pixel4* r0, const Pixel4* r1, float p, float q, float alpha, int count,
               uint8_t* out) {
  const __m128 vp = _mm_set1_ps(p), vq = _mm_set1_ps(q);
  const __m128 va = _mm_set1_ps(alpha), vb = _mm_set1_ps(1 - alpha);
  const __m128i zero = _mm_setzero_si128();
  // With alpha 0.25, a mixed value of 200 over an old 100 gives 50 + 75 = 125.
  auto blend = [&](__m128 mixed, __m128 old) {
    return _mm_add_ps(_mm_mul_ps(mixed, va), _mm_mul_ps(old, vb));
  };
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    uint8_t* at = out + 4 * i;
    // All four old pixels are read before the store below overwrites them.
    const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i low = _mm_unpacklo_epi8(old, zero);
    const __m128i high = _mm_unpackhi_epi8(old, zero);
    const __m128 o0 = _mm_cvtepi32_ps(_mm_unpacklo_epi16(low, zero));
    const __m128 o1 = _mm_cvtepi32_ps(_mm_unpackhi_epi16(low, zero));
    const __m128 o2 = _mm_cvtepi32_ps(_mm_unpacklo_epi16(high, zero));
    const __m128 o3 = _mm_cvtepi32_ps(_mm_unpackhi_epi16(high, zero));
    const __m128i packed = Pack4(blend(Mix(r0 + i, r1 + i, vp, vq), o0),
                                 blend(Mix(r0 + i + 1, r1 + i + 1, vp, vq), o1),
                                 blend(Mix(r0 + i + 2, r1 + i + 2, vp, vq), o2),
                                 blend(Mix(r0 + i + 3, r1 + i + 3, vp, vq), o3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), packed);
  }
  for (; i < count; ++i) {
    uint8_t* at = out + 4 * i;
    Store1(at, blend(Mix(r0 + i, r1 + i, vp, vq), Load1(at)));
  }
}

// The tinted form of "&Show Polys": odd layers lose half their blue, even
// ones half their red; blended in integers.
void TintSpan(const Pixel4* r0, const Pixel4* r1, float p, float q, int a8, int layerIndex,
              int count, uint8_t* out) {
  const int b = layerIndex & 1;
  for (int i = 0; i < count; ++i) {
    int s[3];
    for (int k = 0; k < 3; ++k) {
      const float mixed = q * r1[i].c[k] + p * r0[i].c[k];
      s[k] = std::clamp(int(std::nearbyint(mixed)), 0, 255);
    }
    // Bytes run blue, green, red: from 200, 100, 50 an odd layer makes 100, 100, 50 and an even
    // one 200, 100, 25.
    const int value[3] = {s[0] >> b, s[1], s[2] >> (1 - b)};
    uint8_t* at = out + 4 * i;
    for (int k = 0; k < 3; ++k) {
      // Adding 127 rounds the division to nearest: 100 over 200 at a8 = 128 is 38327 / 255 = 150,
      // where plain truncation would give 149. The fourth byte keeps its old value.
      at[k] = uint8_t(a8 >= 255 ? value[k] : (value[k] * a8 + at[k] * (255 - a8) + 127) / 255);
    }
  }
}

}  // namespace

void LayerBlender::InterpolateRow(const NoGdiBitmap& source, int r, Pixel4* out) {
  const uint8_t* row = source.GetRow(r);
  const size_t columns = weight_.size();
  if (source.bytesPerPixel == 1) {
    for (size_t i = 0; i < columns; ++i) {
      const __m128 a = _mm_load_ps(palette_[row[tap0_[i]]].c);
      const __m128 b = _mm_load_ps(palette_[row[tap1_[i]]].c);
      const __m128 w = _mm_set1_ps(weight_[i]);
      _mm_store_ps(out[i].c, _mm_add_ps(b, _mm_mul_ps(_mm_sub_ps(a, b), w)));
    }
    return;
  }
  // The source columns the taps reach, as floats, once each.
  const int bytes = source.bytesPerPixel;
  // Starting at the first column needed keeps a deep zoom from converting the whole row;
  // sourceRow_ is sized to end at the last tap.
  const uint8_t* in = row + size_t(firstSourceColumn_) * size_t(bytes);
  for (Pixel4& pixel : sourceRow_) {
    pixel = {{float(in[0]), float(in[1]), float(in[2]), 0.0f}};
    in += bytes;
  }
  const Pixel4* from = sourceRow_.data();
  for (size_t i = 0; i < columns; ++i) {
    const __m128 a = _mm_load_ps(from[tap0_[i]].c);
    const __m128 b = _mm_load_ps(from[tap1_[i]].c);
    const __m128 w = _mm_set1_ps(weight_[i]);
    _mm_store_ps(out[i].c, _mm_add_ps(b, _mm_mul_ps(_mm_sub_ps(a, b), w)));
  }
}

void LayerBlender::PrepareRows(const NoGdiBitmap& source, int r0, int r1, const Pixel4** row0,
                               const Pixel4** row1) {
  // Going down the picture, the lower row of one pair often becomes the upper row of the next.
  // With rows 4 and 5 held, asking for 5 and 6 keeps 5 where it is and refills only the slot of 4.
  auto held = [this](int r) { return cachedRow_[0] == r ? 0 : cachedRow_[1] == r ? 1 : -1; };
  int b0 = held(r0);
  int b1 = held(r1);
  if (b0 < 0) {
    // Takes the slot that does not hold r1, which would otherwise be overwritten while still
    // needed.
    b0 = b1 == 0 ? 1 : 0;
    InterpolateRow(source, r0, cache_[b0].data());
    cachedRow_[b0] = r0;
  }
  if (b1 < 0) {
    b1 = b0 == 0 ? 1 : 0;
    InterpolateRow(source, r1, cache_[b1].data());
    cachedRow_[b1] = r1;
  }
  *row0 = cache_[b0].data();
  *row1 = cache_[b1].data();
}

bool LayerBlender::BlendLayer(const NoGdiBitmap& source, framework::AbstractBitmap* destination,
                              double x, double y, double width, double height, double sx, double sy,
                              double sw, double sh, const LayerHole& hole, double alpha,
                              int layerIndex, int cycleOffset, bool tint) {
  // Every value that reaches an int conversion below is checked finite here.
  if (!source.IsValid() || !destination->IsValid() || destination->bytesPerPixel != 4 ||
      !(width > 0 && width <= kMaxLayerColumns) || !std::isfinite(height) || !(height > 0) ||
      !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(sx) || !std::isfinite(sy) ||
      !(sw > 0) || !(sh > 0) || !std::isfinite(sw) || !std::isfinite(sh) || !std::isfinite(alpha)) {
    return false;
  }
  // Clipping is done in doubles, so a layer lying at 1e12 is rejected before the int conversions
  // could overflow. A layer from 10.3 to 15.3 draws columns 11 to 14.
  const double left = std::max(0.0, FirstLayerPixel(x));
  const double right = std::min(double(destination->width), EndLayerPixel(x + width));
  const double top = std::max(0.0, FirstLayerPixel(y));
  const double bottom = std::min(double(destination->height), EndLayerPixel(y + height));
  if (!(right > left) || !(bottom > top)) return false;
  const int x0 = int(left), x1 = int(right), y0 = int(top), y1 = int(bottom);
  // Alpha in 255ths picks the path: 0.999 rounds to 255, so the layer is copied without reading
  // the old pixels.
  const int a8 = int(float(alpha) * 255.0f + 0.5f);
  const double xs = sw / width;
  const double ys = sh / height;
  const int lastColumn = source.width - 1;
  const int lastRow = source.height - 1;

  const size_t columns = size_t(x1 - x0);
  tap0_.resize(columns);
  tap1_.resize(columns);
  weight_.resize(columns);
  for (size_t i = 0; i < columns; ++i) {
    // Maps the output pixel's centre to a source position, where whole numbers are source pixel
    // centres. With 4 source columns over 8 output ones from 0, column 3 gives 3.5 x 0.5 - 0.5 =
    // 1.25: taps 1 and 2, weight 0.75. Column 0 gives -0.25 and is clamped to 0.
    const double u =
        std::clamp((double(x0) + double(i) - x + 0.5) * xs - 0.5 + sx, 0.0, double(lastColumn));
    const int c = int(u);
    tap0_[i] = c;
    tap1_[i] = std::min(c + 1, lastColumn);
    weight_[i] = c == lastColumn ? 1.0f : float(1 - (u - c));
  }
  if (source.bytesPerPixel == 1) {
    framework::ColourTableEntry rotated[256];
    const framework::ColourTableEntry* table = source.GetColourTable();
    if (cycleOffset != 0) {
      RotateColourTable(table, rotated, cycleOffset);
      table = rotated;
    }
    for (int k = 0; k < 256; ++k) {
      // Stored in the output's byte order, so the span functions need no swap.
      palette_[k] = {{float(table[k].blue), float(table[k].green), float(table[k].red), 0.0f}};
    }
  } else {
    // Taps count from the first source column any of them reaches.
    firstSourceColumn_ = tap0_.front();
    // The scale is positive, so taps never decrease from left to right: the first is the lowest
    // and the last the highest. Taps 1000 to 1099 need 100 pixels and become 0 to 99.
    sourceRow_.resize(size_t(tap1_.back() - firstSourceColumn_ + 1));
    for (size_t i = 0; i < columns; ++i) {
      tap0_[i] -= firstSourceColumn_;
      tap1_[i] -= firstSourceColumn_;
    }
  }
  for (auto& row : cache_) row.resize(columns);
  // Rows held from the layer before belong to another source or scale, and their numbers could
  // match by chance.
  cachedRow_[0] = cachedRow_[1] = -1;

  const float alphaF = float(alpha);
  bool written = false;
  auto write = [&](const Pixel4* r0, const Pixel4* r1, float p, float q, int from, int to,
                   uint8_t* row) {
    if (to <= from) return;
    written = true;
    // The mixed rows begin at the layer's first drawn column, while the output row begins at
    // column 0.
    const int offset = from - x0;
    if (tint) {
      TintSpan(r0 + offset, r1 + offset, p, q, a8, layerIndex, to - from, row + 4 * from);
    } else if (a8 >= 255) {
      CopySpan(r0 + offset, r1 + offset, p, q, to - from, row + 4 * from);
    } else {
      BlendSpan(r0 + offset, r1 + offset, p, q, alphaF, to - from, row + 4 * from);
    }
  };
  for (int row = y0; row < y1; ++row) {
    const double v = std::clamp((row - y + 0.5) * ys - 0.5 + sy, 0.0, double(lastRow));
    const int r0 = int(v);
    const int r1 = r0 < lastRow ? r0 + 1 : r0;
    // The weight of the upper row: v = 1.25 gives rows 1 and 2 with p = 0.75 and q = 0.25. On the
    // last row both are the same row.
    const float p = float(1 - (v - r0));
    const float q = 1 - p;
    const Pixel4 *mix0, *mix1;
    PrepareRows(source, r0, r1, &mix0, &mix1);
    uint8_t* out = destination->GetRow(row);
    // Draws what lies on either side of the hole. For columns 0 to 100 and a hole from 30 to 60,
    // that is 0 to 30 and 60 to 100; a hole wholly beside the layer makes one part empty and the
    // other the full width.
    if (row >= hole.top && row < hole.bottom) {
      write(mix0, mix1, p, q, x0, std::min(x1, hole.left), out);
      write(mix0, mix1, p, q, std::max(x0, hole.right), x1, out);
    } else {
      write(mix0, mix1, p, q, x0, x1, out);
    }
  }
  // Stays false when the hole covers the whole clipped layer.
  return written;
}

}  // namespace player
