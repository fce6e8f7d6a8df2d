/*
 * Turns a zoom position into a picture. DrawFrame checks its input, sizes output_, has layers_
 * rebuilt for the position and hands them to one of three drawing paths, chosen by the settings.
 * The two software paths walk layers_ in order into output_, so later layers land on top of
 * earlier ones; the OpenGL path passes the list to gl_, which has to be attached first. Layer
 * sizes are measured against the first keyframe throughout.
 */
#include "player/TweenRenderer.h"

#include <algorithm>
#include <cmath>

#include "player/GlCompositor.h"
#include "player/ZoomText.h"

namespace player {

namespace {

// Output coordinates far beyond any output, where the int conversions of the
// plain path stay exact.
constexpr double kCoordinateLimit = 1 << 30;

// Not a number becomes 0: only the rectangle's other edges then decide.
int ToInt(double value) {
  if (std::isnan(value)) return 0;
  // The clamp has to come before the cast, since converting a double outside the range of int is
  // undefined; infinities end up at the limits.
  return int(std::clamp(value, -kCoordinateLimit, kCoordinateLimit));
}

bool Usable(const std::unique_ptr<NoGdiBitmap>& keyframe) {
  return keyframe && keyframe->IsValid();
}

}  // namespace

LayerHole HoleOf(const RenderLayer& layer) {
  // The very pixels the layer draws, so that the hole never shows a seam.
  return {ToInt(FirstLayerPixel(layer.x)), ToInt(FirstLayerPixel(layer.y)),
          ToInt(EndLayerPixel(layer.x + layer.width)),
          ToInt(EndLayerPixel(layer.y + layer.height))};
}

TweenRenderer::TweenRenderer() : TweenRenderer(RenderSettings::Read()) {}

TweenRenderer::TweenRenderer(const RenderSettings& initial) : settings(initial) {}

// Defined here, where GlCompositor is a complete type: the header only forward-declares it, and
// the unique_ptr needs the full type to delete it.
TweenRenderer::~TweenRenderer() = default;

void TweenRenderer::AttachOpenGL(QOpenGLFunctions_1_1* functions) {
  gl_ = std::make_unique<GlCompositor>(functions);
}

void TweenRenderer::DetachOpenGL() {
  gl_.reset();
}

framework::AbstractBitmap* TweenRenderer::PrepareOutputBitmap(const NoGdiBitmap& firstKeyframe) {
  const bool bilinear = settings.useOpenGL ? settings.openGLBilinear : settings.softwareBilinear2;
  // Blending makes colours that no 8-bit index could name, so bilinear output takes 4 bytes even
  // from 8-bit keyframes; only the plain path with 8-bit keyframes gets 1.
  const int bytes = bilinear || firstKeyframe.bytesPerPixel > 1 ? 4 : 1;
  if (!output_.Create(outputWidth, outputHeight, bytes)) return nullptr;
  // 8-bit frames hold the keyframes' indexes, which mean what their table
  // says.
  if (bytes == 1) output_.SetColourTable(firstKeyframe.GetColourTable(), 256);
  return &output_;
}

bool TweenRenderer::DrawFrame(std::span<const std::unique_ptr<NoGdiBitmap>> keyframes,
                              std::span<const FrameAnchor> anchors, double position, int count,
                              int cycleOffset) {
  // Must come before the store on the next line: positions 2.0 and then 2.25 give a change of
  // 0.25.
  positionChange_ = position - previousPosition_;
  previousPosition_ = position;
  // The order matters: count is known to be positive before it is cast to size_t, and the spans to
  // hold count entries before keyframes[0] is touched.
  if (count <= 0 || keyframes.size() < size_t(count) || anchors.size() < size_t(count) ||
      !Usable(keyframes[0]) || !std::isfinite(position)) {
    return false;
  }
  if (!PrepareOutputBitmap(*keyframes[0])) return false;
  const int kw = keyframes[0]->width;
  const int kh = keyframes[0]->height;
  if (settings.useOpenGL) {
    if (!gl_) return false;
    // Reached only with a back end attached, so a request made while there is none stays pending
    // until the first OpenGL frame after attaching.
    if (texturesStale_) gl_->Cache().DeleteTextures();
    texturesStale_ = false;
    gl_->Prepare(kw, kh);
  }
  // OpenGL wins when both settings are on.
  const LayerMode mode = settings.useOpenGL           ? LayerMode::kOpenGL
                         : settings.softwareBilinear2 ? LayerMode::kBilinear
                                                      : LayerMode::kPlain;
  BuildRenderLayers({count, kw, kh, anchors}, position, outputWidth, outputHeight, mode, &layers_);
  // Clamped as a double, so that the cast stays in range for far positions. With count 5, position
  // 3.7 gives 3, -0.5 gives 0 and 9.2 gives 4.
  const int base = int(std::clamp(std::trunc(position), 0.0, double(count - 1)));
  // A missing keyframe here refuses the whole frame, whereas the software loops merely skip other
  // layers whose keyframe is unusable.
  if (layers_.empty() || !Usable(keyframes[size_t(base)])) return false;
  if (settings.useOpenGL) {
    return gl_->Draw(layers_, {keyframes, count, position, positionChange_, markers}, settings,
                     outputWidth, outputHeight);
  }

  const bool drawn =
      mode == LayerMode::kBilinear ? DrawBilinear(keyframes, cycleOffset) : DrawPlain(keyframes);
  if (!drawn) return false;
  // Drawn last to lie over the layers, and only after a success: a false return promises that the
  // output was left alone.
  if (settings.zoomLevelOverlay) DrawZoomText(&output_, position);
  return true;
}

bool TweenRenderer::DrawBilinear(std::span<const std::unique_ptr<NoGdiBitmap>> keyframes,
                                 int cycleOffset) {
  bool drawn = false;
  const double kw = keyframes[0]->width;
  const double kh = keyframes[0]->height;
  for (size_t k = 0; k < layers_.size(); ++k) {
    const RenderLayer& layer = layers_[k];
    if (layer.alpha <= 0 || !Usable(keyframes[size_t(layer.index)])) continue;
    // Under an opaque deeper layer nothing of this one would show.
    LayerHole hole;
    // Only the next layer is looked at, and only at full alpha; through a translucent one this
    // layer still shows, so the hole stays at its default.
    if (k + 1 < layers_.size() && layers_[k + 1].alpha >= 1) hole = HoleOf(layers_[k + 1]);
    // With |= the call runs for each layer that gets here; a short-circuiting || would stop
    // blending after the first success.
    drawn |= blender_.BlendLayer(*keyframes[size_t(layer.index)], &output_, layer.x, layer.y,
                                 layer.width, layer.height, 0, 0, kw, kh, hole, layer.alpha,
                                 layer.index, cycleOffset, settings.glShowPolys);
  }
  return drawn;
}

// Ignores alpha: deeper layers simply overwrite what lies under them. The result says whether some
// layer met the output, judged from its rectangle and not from the copy calls.
bool TweenRenderer::DrawPlain(std::span<const std::unique_ptr<NoGdiBitmap>> keyframes) {
  const int kw = keyframes[0]->width;
  const int kh = keyframes[0]->height;
  bool drawn = false;
  for (size_t k = 0; k < layers_.size(); ++k) {
    const RenderLayer& layer = layers_[k];
    NoGdiBitmap* keyframe = keyframes[size_t(layer.index)].get();
    if (!keyframe || !keyframe->IsValid()) continue;
    // The first layer's corner truncated, the deeper ones' rounded up, so
    // that a deeper layer never starts left of or above its place.
    const double x = k == 0 ? std::trunc(layer.x) : std::ceil(layer.x);
    const double y = k == 0 ? std::trunc(layer.y) : std::ceil(layer.y);
    const double width = std::trunc(layer.width);
    const double height = std::trunc(layer.height);
    // Written as a negated "all below" so that not-a-number, which fails every comparison, is
    // skipped too. Past this point the int casts below are exact.
    if (!(std::abs(x) < kCoordinateLimit && std::abs(y) < kCoordinateLimit &&
          width < kCoordinateLimit && height < kCoordinateLimit)) {
      continue;
    }
    // The copies clip to the output; whether anything is left is known here.
    if (width < 1 || height < 1 || x + width <= 0 || y + height <= 0 || x >= outputWidth ||
        y >= outputHeight) {
      // For example, x -100 with width 100 ends at 0 and is skipped, while width 101 leaves one
      // column to draw.
      continue;
    }
    drawn = true;
    // Compares the truncated size, so a 640.7 wide layer of a 640 wide keyframe counts as unscaled
    // and is copied pixel for pixel.
    if (width == kw && height == kh) {
      keyframe->CopyRect(&output_, int(x), int(y), kw, kh, 0, 0);
    } else {
      keyframe->ScaleBlit(&output_, int(x), int(y), int(width), int(height), kw, kh, nullptr);
    }
  }
  return drawn;
}

}  // namespace player
