// The OpenGL back end's drawing of a frame: the layer list the tween renderer
// builds (RenderLayers.h) as textured quads into the current GL 1.1 context,
// under the model-view matrix the display has set.
//
// Each layer is drawn over the ones before with its alpha; inner layers fade
// out over their outer 7% when transitions are smooth; the part of a layer
// under an opaque deeper one is left out (a ring strip). Texture coordinates
// keep every sample more than half a texel inside the picture, away from the
// padding of the power-of-two texture. The overlay meter shows the position
// and the in and out points across the top, and with subtextures the next
// keyframe's texture is filled a few rows a frame ahead of need.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "player/GlApi.h"
#include "player/RenderLayers.h"
#include "player/RenderSettings.h"
#include "player/TextureCache.h"

class QOpenGLFunctions_1_1;

namespace player {

// GlApi over a context's GL 1.1 functions.
class QtGlApi : public GlApi {
 public:
  explicit QtGlApi(QOpenGLFunctions_1_1* gl) : gl_(gl) {}
  void GenTextures(int count, uint32_t* names) override;
  void DeleteTextures(int count, const uint32_t* names) override;
  void BindTexture(uint32_t name) override;
  void TexParameter(uint32_t parameter, int value) override;
  void PixelStore(uint32_t parameter, int value) override;
  void TexImage(int internalFormat, int width, int height, const void* pixels) override;
  void TexSubImage(int x, int y, int width, int height, const void* pixels) override;

 private:
  QOpenGLFunctions_1_1* gl_;
};

// A rectangle in normalised device coordinates, y upwards.
struct GlRect {
  float left = 0;
  float top = 0;
  float right = 0;
  float bottom = 0;
  // Each side moved inwards by fraction of the width (left, right) or the
  // height (top, bottom).
  GlRect Inset(float fraction) const;
  bool operator==(const GlRect&) const = default;
};

struct GlPoint {
  float x = 0;
  float y = 0;
  bool operator==(const GlPoint&) const = default;
};

// The layer's rectangle in normalised device coordinates of an output of
// outputWidth x outputHeight.
GlRect NormalisedRect(const RenderLayer& layer, int outputWidth, int outputHeight);

// The ten points of a quad strip that covers the ring between the two
// rectangles exactly once: inner and outer corners in turn, from the top
// right round by the top left, bottom left and bottom right back to the top
// right.
void AppendRingStrip(const GlRect& outer, const GlRect& inner, std::vector<GlPoint>* points);

// What a frame needs beside its layers.
struct GlFrameSource {
  std::span<const std::unique_ptr<NoGdiBitmap>> keyframes;
  int count = 0;                    // keyframes loaded
  double position = 0;              // the zoom drawn
  double positionChange = 0;        // since the frame before, for the prefetch
  std::span<const double> markers;  // in and out points on the overlay meter
};

class GlCompositor {
 public:
  // For the context current now, which must stay current while this lives.
  explicit GlCompositor(QOpenGLFunctions_1_1* gl);
  // Deletes the textures (the context must still be current).
  ~GlCompositor();
  GlCompositor(const GlCompositor&) = delete;
  GlCompositor& operator=(const GlCompositor&) = delete;

  // Before the layers are built: the texture cache for keyframes of that size.
  void Prepare(int keyframeWidth, int keyframeHeight) {
    cache_.EnsureTextures(keyframeWidth, keyframeHeight);
  }
  // Draws the layers (coarsest first) at an output of outputWidth x
  // outputHeight. True when a layer was drawn.
  bool Draw(const std::vector<RenderLayer>& layers, const GlFrameSource& source,
            const RenderSettings& settings, int outputWidth, int outputHeight);

  TextureCache& Cache() { return cache_; }

 private:
  void DrawOverlayMeter(const GlFrameSource& source);
  void Prefetch(const std::vector<RenderLayer>& layers, const GlFrameSource& source,
                const RenderSettings& settings, int lastTextured);

  QOpenGLFunctions_1_1* gl_;
  QtGlApi api_;
  TextureCache cache_;
  std::vector<GlPoint> strip_;
};

// The textures a frame needs, moved to the front of the cache from the
// deepest to the coarsest layer, so that they are the last an upload evicts
// and the coarsest leads.
void TouchFrameTextures(TextureCache* cache, const std::vector<RenderLayer>& layers,
                        std::span<const std::unique_ptr<NoGdiBitmap>> keyframes);

}  // namespace player
