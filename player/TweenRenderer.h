// The player's frames: any zoom position between keyframes composed from
// several keyframes at once, from the layer list (RenderLayers.h). The
// software back end draws into an output bitmap: bilinear with alpha, each
// layer leaving out what the next deeper opaque layer covers, or plain
// nearest-neighbour copies; then, when asked, the zoom level as text. The
// OpenGL back end (settings.useOpenGL) draws the same list into the GL
// context attached to it (GlCompositor.h).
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

class QOpenGLFunctions_1_1;

namespace player {

class GlCompositor;

class TweenRenderer {
 public:
  // With the stored settings.
  TweenRenderer();
  explicit TweenRenderer(const RenderSettings& settings);
  ~TweenRenderer();
  TweenRenderer(const TweenRenderer&) = delete;
  TweenRenderer& operator=(const TweenRenderer&) = delete;

  // Composes the view at position (keyframe index plus fraction; 0 ..
  // count - 1 in use, beyond it the last keyframe magnified) from the first
  // count keyframes and anchors into the output bitmap, at the output size.
  // The colour-cycling offset rotates the colours of 8-bit keyframes on the
  // bilinear path; the plain path leaves 8-bit indexes for the window to
  // colour. Where no layer covers the output, the previous frame stays.
  // With settings.useOpenGL the layers go into the attached GL context
  // instead, under the model-view matrix its owner has set, 3- and 4-byte
  // keyframes holding red, green, blue; the colour-cycling offset is not
  // used there.
  // False without keyframes, for a position that is not a finite number, an
  // output of no size, an invalid keyframe at the position, with
  // settings.useOpenGL set and no context attached, and when no layer
  // changed a pixel (far before or past the movie, where every layer is too
  // small or too wide to draw): the output then still holds the frame
  // before and is no picture of this position.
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

  // The OpenGL back end draws into the context current now, which must stay
  // current while it is attached; Detach deletes its textures and so needs
  // it still current.
  void AttachOpenGL(QOpenGLFunctions_1_1* functions);
  void DetachOpenGL();
  bool HasOpenGL() const { return gl_ != nullptr; }
  // Empties the texture cache, so that every texture is made again: at the
  // next OpenGL frame, when the context is current. Needed whenever the
  // keyframes change (a new movie), since textures are found by keyframe.
  void DeleteTextures() { texturesStale_ = true; }
  // The attached back end, or null.
  GlCompositor* OpenGL() { return gl_.get(); }

  RenderSettings settings;
  int outputWidth = 0;
  int outputHeight = 0;
  // Zoom levels the OpenGL overlay meter marks (the in and out points when
  // set); the player fills it before each frame.
  std::vector<double> markers;

 private:
  // Each true when any layer wrote a pixel.
  bool DrawBilinear(std::span<const std::unique_ptr<NoGdiBitmap>> keyframes, int cycleOffset);
  bool DrawPlain(std::span<const std::unique_ptr<NoGdiBitmap>> keyframes);

  framework::Bitmap output_;
  LayerBlender blender_;
  std::vector<RenderLayer> layers_;
  double previousPosition_ = 0;
  double positionChange_ = 0;
  std::unique_ptr<GlCompositor> gl_;
  bool texturesStale_ = false;
};

// The integer rectangle a layer's pixels cover: what the layer under it may
// leave out when this one is opaque.
LayerHole HoleOf(const RenderLayer& layer);

}  // namespace player
