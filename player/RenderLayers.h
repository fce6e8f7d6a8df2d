// Where each keyframe lands in a tween frame: the layer list both back ends
// draw, from the coarsest to the deepest keyframe. The keyframe below the
// position is drawn magnified by two to the power of the fraction; deeper
// keyframes lie on it at half, quarter, ... its size where their anchors put
// them; coarser ones lie below it when the output is smaller than a keyframe;
// each fades in by how large it is drawn.
#pragma once

#include <span>
#include <vector>

#include "player/ZoomMovie.h"

namespace player {

struct RenderLayer {
  int index = 0;  // keyframe; kBackdropLayer for the black backdrop
  // The rectangle in output pixels, y downwards; may lie partly or wholly
  // outside the output.
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  double alpha = 0;  // 0 (not drawn) to 1 (opaque)
};

inline constexpr int kBackdropLayer = -1;

// How the list is made, by the back end that draws it.
enum class LayerMode {
  kPlain,     // software, nearest neighbour: no coarser layers, up to 3 deeper
  kBilinear,  // software with alpha: coarser layers, up to 10 deeper
  kOpenGL,    // as kBilinear, with at least two coarser layers or the backdrop
};

// What the list is made from. count keyframes of keyframeWidth x
// keyframeHeight; anchors holds at least count entries, entry k tying
// keyframe k - 1 to k.
struct LayerSource {
  int count = 0;
  int keyframeWidth = 0;
  int keyframeHeight = 0;
  std::span<const FrameAnchor> anchors;
};

// The layers for position (keyframe index plus fraction) at an output of
// outputWidth x outputHeight, into *layers (emptied first). The keyframe
// index is the position truncated and limited to 0 .. count - 1; the
// fraction is what remains, limited to 64 doublings either way, so that every
// rectangle is finite. Nothing for a position that is not finite or an empty
// source.
void BuildRenderLayers(const LayerSource& source, double position, int outputWidth,
                       int outputHeight, LayerMode mode, std::vector<RenderLayer>* layers);

}  // namespace player
