#include "player/RenderLayers.h"

#include <algorithm>
#include <cmath>

namespace player {

namespace {

constexpr double kMaxLayerDoublings = 64;

// A layer drawn at 0.9 of its pixel size or more is opaque, at half size or
// less invisible.
double AlphaOfWidth(double width, int keyframeWidth) {
  const double ratio = width / keyframeWidth;
  return std::clamp((ratio - 0.5) / 0.4, 0.0, 1.0);
}

}  // namespace

void BuildRenderLayers(const LayerSource& source, double position, int outputWidth,
                       int outputHeight, LayerMode mode, std::vector<RenderLayer>* layers) {
  layers->clear();
  const int n = source.count;
  const int kw = source.keyframeWidth;
  const int kh = source.keyframeHeight;
  if (n <= 0 || kw <= 0 || kh <= 0 || source.anchors.size() < size_t(n) ||
      !std::isfinite(position)) {
    return;
  }
  const auto& anchors = source.anchors;
  const double ow = outputWidth;
  const double oh = outputHeight;

  const int i = int(std::clamp(std::trunc(position), 0.0, double(n - 1)));
  // Beyond this many doublings either way the layer is wider than any path
  // draws or smaller than a pixel; the limit keeps every coordinate finite
  // far before or past the movie.
  const double f = std::clamp(position - i, -kMaxLayerDoublings, kMaxLayerDoublings);
  const double s = std::exp2(f);
  const int j = std::min(i + 1, n - 1);
  const FrameAnchor& a = anchors[size_t(j)];
  const double fa = std::min(f, 1.0);

  // The anchor point slides from its place in keyframe i (fa = 0) to its
  // place in keyframe i + 1 (fa = 1).
  double cx = (a.outerX + (a.innerX - a.outerX) * fa) * ow / kw;
  double cy = (a.outerY + (a.innerY - a.outerY) * fa) * oh / kh;
  double w = ow * s;
  double h = oh * s;
  double sx = w / kw;
  double sy = h / kh;
  layers->push_back({i, cx - a.outerX * sx, cy - a.outerY * sy, w, h, 0});

  if (mode != LayerMode::kPlain) {
    // Enough coarser layers for the output to be drawn from keyframes of at
    // least 0.9 of its size, but no more than there are.
    int coarser = 0;
    double covered = ow;
    for (int m = i; m > 0 && 0.9 * kw > covered; --m) {
      covered *= 2;
      ++coarser;
    }
    if (mode == LayerMode::kOpenGL) coarser = std::max(coarser, 2);
    double scaleX = sx, scaleY = sy;
    for (int added = 0; added < coarser; ++added) {
      const RenderLayer first = layers->front();
      const int m = first.index;
      if (m > 0) {
        const FrameAnchor& am = anchors[size_t(m)];
        layers->insert(layers->begin(),
                       {m - 1, first.x + am.innerX * scaleX - 2 * scaleX * am.outerX,
                        first.y + am.innerY * scaleY - 2 * scaleY * am.outerY, 2 * first.width,
                        2 * first.height, 0});
        scaleX *= 2;
        scaleY *= 2;
      } else {
        if (m == 0 && mode == LayerMode::kOpenGL) {
          const double span = ow + oh;
          layers->insert(layers->begin(),
                         {kBackdropLayer, -10 * span, -10 * span, 20 * span, 20 * span, 0});
        }
        break;
      }
    }
  }

  const int maxDeeper = mode == LayerMode::kPlain ? 3 : 10;
  double ix = a.innerX, iy = a.innerY;
  for (int deeper = 0; deeper < maxDeeper && layers->back().index < n - 1; ++deeper) {
    sx /= 2;
    sy /= 2;
    w /= 2;
    h /= 2;
    const int k = layers->back().index + 1;
    const double x = cx - ix * sx;
    const double y = cy - iy * sy;
    layers->push_back({k, x, y, w, h, 0});
    if (k < n - 1) {
      const FrameAnchor& next = anchors[size_t(k) + 1];
      cx = x + next.outerX * sx;
      cy = y + next.outerY * sy;
      ix = next.innerX;
      iy = next.innerY;
    }
  }

  for (RenderLayer& layer : *layers) {
    const bool opaque = mode == LayerMode::kPlain ||
                        (mode == LayerMode::kBilinear && &layer == &layers->front()) ||
                        (mode == LayerMode::kOpenGL && layer.index <= 0);
    layer.alpha = opaque ? 1.0 : AlphaOfWidth(layer.width, kw);
  }
}

}  // namespace player
