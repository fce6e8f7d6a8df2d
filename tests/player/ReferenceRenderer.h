// The tween renderer's oracle: the software frame worked out pixel by pixel
// in doubles, straight from the rules, with no column table, row cache,
// hole or vector code: layers where the anchors put them, each output pixel
// sampled bilinearly from its keyframe and blended by the layer's alpha.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "player/NoGdiBitmap.h"
#include "player/ZoomMovie.h"

namespace player::reference {

struct Layer {
  int index;
  double x, y, w, h, alpha;
};

// The layers of a software frame: the base keyframe magnified by 2^f about
// the sliding anchor point, coarser keyframes below it (bilinear only),
// deeper ones above it.
inline std::vector<Layer> Layers(const std::vector<FrameAnchor>& anchors, int n, int kw, int kh,
                                 double position, int ow, int oh, bool bilinear) {
  int i = int(position);
  if (i >= n) i = n - 1;
  if (i < 0) i = 0;
  const double f = position - i;
  const double s = std::pow(2.0, f);
  const FrameAnchor& a = anchors[size_t(std::min(i + 1, n - 1))];
  const double fa = std::min(f, 1.0);
  double cx = (a.outerX + (a.innerX - a.outerX) * fa) * ow / kw;
  double cy = (a.outerY + (a.innerY - a.outerY) * fa) * oh / kh;
  double w = ow * s, h = oh * s, sx = w / kw, sy = h / kh;
  std::vector<Layer> layers = {{i, cx - a.outerX * sx, cy - a.outerY * sy, w, h, 1}};
  if (bilinear) {
    int count = 0;
    double v = ow;
    for (int m = i; m > 0 && 0.9 * kw > v; --m) v *= 2, ++count;
    double scaleX = sx, scaleY = sy;
    for (int added = 0; added < count; ++added) {
      const Layer first = layers.front();
      const FrameAnchor& am = anchors[size_t(first.index)];
      layers.insert(layers.begin(),
                    Layer{first.index - 1, first.x + am.innerX * scaleX - 2 * scaleX * am.outerX,
                          first.y + am.innerY * scaleY - 2 * scaleY * am.outerY, 2 * first.w,
                          2 * first.h, 1});
      scaleX *= 2, scaleY *= 2;
    }
  }
  double ix = a.innerX, iy = a.innerY;
  for (int deeper = 0; deeper < (bilinear ? 10 : 3) && layers.back().index < n - 1; ++deeper) {
    sx /= 2, sy /= 2, w /= 2, h /= 2;
    const int k = layers.back().index + 1;
    const double x = cx - ix * sx, y = cy - iy * sy;
    layers.push_back({k, x, y, w, h, std::clamp((w / kw - 0.5) / 0.4, 0.0, 1.0)});
    if (k < n - 1) {
      const FrameAnchor& next = anchors[size_t(k) + 1];
      cx = x + next.outerX * sx, cy = y + next.outerY * sy;
      ix = next.innerX, iy = next.innerY;
    }
  }
  for (size_t k = 0; k < layers.size(); ++k) {
    layers[k].alpha =
        k == 0 || !bilinear ? 1.0 : std::clamp((layers[k].w / kw - 0.5) / 0.4, 0.0, 1.0);
  }
  return layers;
}

// Blue, green and red of keyframe pixel (c, r), 8-bit ones through the colour
// table with entries 10..237 turned by cycle places.
inline void Sample(const NoGdiBitmap& keyframe, int c, int r, int cycle, double out[3]) {
  const uint8_t* pixel = keyframe.GetRow(r) + c * keyframe.bytesPerPixel;
  if (keyframe.bytesPerPixel > 1) {
    for (int k = 0; k < 3; ++k) out[k] = pixel[k];
    return;
  }
  int index = pixel[0];
  if (index >= 10 && index <= 237) index = 10 + (((index - 10 - cycle) % 228) + 228) % 228;
  const framework::ColourTableEntry& e = keyframe.GetColourTable()[index];
  out[0] = e.blue, out[1] = e.green, out[2] = e.red;
}

// A bilinear software frame into out (ow x oh, 4 bytes a pixel, rows packed),
// drawn over what out holds.
inline void DrawBilinear(const std::vector<NoGdiBitmap*>& keyframes,
                         const std::vector<FrameAnchor>& anchors, double position, int ow, int oh,
                         int cycle, bool tint, std::vector<uint8_t>* out) {
  const int n = int(keyframes.size());
  const int kw = keyframes[0]->width, kh = keyframes[0]->height;
  for (const Layer& layer : Layers(anchors, n, kw, kh, position, ow, oh, true)) {
    if (layer.alpha <= 0 || layer.w > 65535) continue;
    const NoGdiBitmap& key = *keyframes[size_t(layer.index)];
    const int a8 = int(layer.alpha * 255 + 0.5);
    // An edge a hair from a pixel boundary lies on it.
    const double slack = 1e-6;
    for (int Y = std::max(0, int(std::ceil(layer.y - slack)));
         Y < std::min(double(oh), std::floor(layer.y + layer.h + slack)); ++Y) {
      const double v = std::clamp((Y - layer.y + 0.5) * kh / layer.h - 0.5, 0.0, double(kh - 1));
      const int r0 = int(v), r1 = std::min(r0 + 1, kh - 1);
      const double p = 1 - (v - r0);
      for (int X = std::max(0, int(std::ceil(layer.x - slack)));
           X < std::min(double(ow), std::floor(layer.x + layer.w + slack)); ++X) {
        const double u = std::clamp((X - layer.x + 0.5) * kw / layer.w - 0.5, 0.0, double(kw - 1));
        const int c0 = int(u), c1 = std::min(c0 + 1, kw - 1);
        const double wc = c0 == kw - 1 ? 1 : 1 - (u - c0);
        double s00[3], s10[3], s01[3], s11[3];
        Sample(key, c0, r0, cycle, s00), Sample(key, c1, r0, cycle, s10);
        Sample(key, c0, r1, cycle, s01), Sample(key, c1, r1, cycle, s11);
        uint8_t* pixel = out->data() + (size_t(Y) * size_t(ow) + size_t(X)) * 4;
        int value[3];
        for (int k = 0; k < 3; ++k) {
          const double s =
              p * (wc * s00[k] + (1 - wc) * s10[k]) + (1 - p) * (wc * s01[k] + (1 - wc) * s11[k]);
          value[k] = int(std::nearbyint(std::clamp(s, 0.0, 255.0)));
        }
        if (tint) {
          const int b = layer.index & 1;
          value[0] >>= b, value[2] >>= 1 - b;
          for (int k = 0; k < 3; ++k) {
            pixel[k] =
                uint8_t(a8 == 255 ? value[k] : (value[k] * a8 + pixel[k] * (255 - a8) + 127) / 255);
          }
          continue;
        }
        for (int k = 0; k < 3; ++k) {
          const double s =
              p * (wc * s00[k] + (1 - wc) * s10[k]) + (1 - p) * (wc * s01[k] + (1 - wc) * s11[k]);
          pixel[k] = uint8_t(
              a8 == 255 ? value[k]
                        : int(std::nearbyint(s * layer.alpha + pixel[k] * (1 - layer.alpha))));
        }
      }
    }
  }
}

// A plain software frame: every layer opaque, nearest neighbour in 16.16
// steps, the first layer's corner truncated and the deeper ones' rounded
// up. out has ow x oh pixels of bytes bytes (1 for 8-bit keyframes, else 4).
inline void DrawPlain(const std::vector<NoGdiBitmap*>& keyframes,
                      const std::vector<FrameAnchor>& anchors, double position, int ow, int oh,
                      int bytes, std::vector<uint8_t>* out) {
  const int n = int(keyframes.size());
  const int kw = keyframes[0]->width, kh = keyframes[0]->height;
  const std::vector<Layer> layers = Layers(anchors, n, kw, kh, position, ow, oh, false);
  for (size_t k = 0; k < layers.size(); ++k) {
    const Layer& layer = layers[k];
    const NoGdiBitmap& key = *keyframes[size_t(layer.index)];
    const int64_t x = int64_t(k == 0 ? std::trunc(layer.x) : std::ceil(layer.x));
    const int64_t y = int64_t(k == 0 ? std::trunc(layer.y) : std::ceil(layer.y));
    const int64_t w = int64_t(layer.w), h = int64_t(layer.h);
    if (w <= 0 || h <= 0) continue;
    const int64_t xstep = int64_t(kw) * 65536 / w, ystep = int64_t(kh) * 65536 / h;
    int64_t v = y < 0 ? int64_t(-y * (kh * 65536.0 / h)) : 0;
    for (int64_t Y = std::max<int64_t>(y, 0); Y < std::min<int64_t>(y + h, oh) && (v >> 16) < kh;
         ++Y, v += ystep) {
      int64_t u = x < 0 ? int64_t(-x * (kw * 65536.0 / w)) : 0;
      for (int64_t X = std::max<int64_t>(x, 0); X < std::min<int64_t>(x + w, ow); ++X, u += xstep) {
        const int64_t c = std::min<int64_t>(u >> 16, kw - 1);
        const uint8_t* from = key.GetRow(int(v >> 16)) + c * key.bytesPerPixel;
        uint8_t* to = out->data() + (size_t(Y) * size_t(ow) + size_t(X)) * size_t(bytes);
        for (int b = 0; b < std::min(bytes, 3); ++b) to[b] = from[b];
      }
    }
  }
}

}  // namespace player::reference
