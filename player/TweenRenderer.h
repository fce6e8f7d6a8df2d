// The player's frames: any zoom position between keyframes composed from
// several keyframes at once into an output bitmap (the software back end).
// The frame is built from the layer list (RenderLayers.h): bilinear with
// alpha, each layer leaving out what the next deeper opaque layer covers, or
// plain nearest-neighbour copies; then, when asked, the zoom level as text.
//
// One renderer exists, owned by the player's display window, which sets the
// output size and calls DrawFrame for every frame it shows or exports. Only
// the user-interface thread renders.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "framework/Bitmap.h"
#include "player/LayerBlend.h"
#include "player/RenderLayers.h"
#include "player/RenderSettings.h"
#include "player/ZoomMovie.h"

namespace player {

class TweenRenderer {
 public:
  // With the stored settings.
  TweenRenderer();
  explicit TweenRenderer(const RenderSettings& settings);

  // Composes the view at position (keyframe index plus fraction; 0 ..
  // count - 1 in use, beyond it the last keyframe magnified) from the first
  // count keyframes and anchors into the output bitmap, at the output size.
  // The colour-cycling offset rotates the colours of 8-bit keyframes on the
  // bilinear path; the plain path leaves 8-bit indexes for the window to
  // colour. Where no layer covers the output, the previous frame stays.
  // False without keyframes, for a position that is not a finite number, an
  // output of no size, an invalid keyframe at the position, with
  // settings.useOpenGL set (those frames are the OpenGL back end's), and
  // when no layer changed a pixel (far before or past the movie, where
  // every layer is too small or too wide to draw): the output then still
  // holds the frame before and is no picture of this position.
  bool DrawFrame(std::span<const std::unique_ptr<NoGdiBitmap>> keyframes,
                 std::span<const FrameAnchor> anchors, double position, int count, int cycleOffset);

  // The output bitmap at the output size: 4 bytes a pixel for bilinear
  // frames or true-colour keyframes, else 1 with the keyframes' colour
  // table. Unchanged sizes keep the pixels; a new bitmap starts black. Null
  // when it cannot be made.
  framework::AbstractBitmap* PrepareOutputBitmap(const NoGdiBitmap& firstKeyframe);

  // The frame DrawFrame drew last.
  framework::Bitmap& Output() { return output_; }
  // The layers of the last frame, coarsest first.
  const std::vector<RenderLayer>& Layers() const { return layers_; }
  // The position change from the frame before (the first call counts from
  // 0), for prefetching in the direction of motion.
  double PositionChange() const { return positionChange_; }

  void SaveRenderSettings() const { settings.Save(); }

  RenderSettings settings;
  int outputWidth = 0;
  int outputHeight = 0;

 private:
  // Each true when any layer wrote a pixel.
  bool DrawBilinear(std::span<const std::unique_ptr<NoGdiBitmap>> keyframes, int cycleOffset);
  bool DrawPlain(std::span<const std::unique_ptr<NoGdiBitmap>> keyframes);

  framework::Bitmap output_;
  LayerBlender blender_;
  std::vector<RenderLayer> layers_;
  double previousPosition_ = 0;
  double positionChange_ = 0;
};

// The integer rectangle a layer's pixels cover: what the layer under it may
// leave out when this one is opaque.
LayerHole HoleOf(const RenderLayer& layer);

}  // namespace player
