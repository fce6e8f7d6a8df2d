/*
 * Draws one frame's layers as quad strips with fixed-function GL, taking each keyframe's texture
 * from the cache. Draw first reorders the cached textures this frame uses, then binds and draws
 * the layers front to back of the list, so that each blends over those before it. The overlay
 * meter goes on top, and the prefetch for a coming frame runs last, when its binding can no longer
 * disturb the drawing. The model-view matrix must be set before Draw, and the context must stay
 * current throughout. strip_ is only scratch space, refilled for each strip.
 */
#include "player/GlCompositor.h"

#include <QOpenGLFunctions_1_1>
#include <algorithm>
#include <climits>
#include <cmath>

namespace player {

void QtGlApi::GenTextures(int count, uint32_t* names) {
  gl_->glGenTextures(count, names);
}

void QtGlApi::DeleteTextures(int count, const uint32_t* names) {
  gl_->glDeleteTextures(count, names);
}

void QtGlApi::BindTexture(uint32_t name) {
  gl_->glBindTexture(GL_TEXTURE_2D, name);
}

void QtGlApi::TexParameter(uint32_t parameter, int value) {
  gl_->glTexParameteri(GL_TEXTURE_2D, parameter, value);
}

void QtGlApi::PixelStore(uint32_t parameter, int value) {
  gl_->glPixelStorei(parameter, value);
}

void QtGlApi::TexImage(int internalFormat, int width, int height, const void* pixels) {
  gl_->glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE,
                    pixels);
}

void QtGlApi::TexSubImage(int x, int y, int width, int height, const void* pixels) {
  gl_->glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels);
}

// Since y runs upwards, top moves down and bottom up. The square from -1 to 1 inset by 0.07 loses
// 0.14 on each side and ends at -0.86 and 0.86.
GlRect GlRect::Inset(float fraction) const {
  const float dx = (right - left) * fraction;
  const float dy = (top - bottom) * fraction;
  return {left + dx, top - dy, right - dx, bottom + dy};
}

// Layer coordinates are pixels with y downwards, hence the 1 - y. In an 800 x 600 output, a 400 x
// 300 layer at (200, 150) gives left -0.5, top 0.5, right 0.5 and bottom -0.5.
GlRect NormalisedRect(const RenderLayer& layer, int outputWidth, int outputHeight) {
  return {float(layer.x / outputWidth * 2 - 1), float(1 - layer.y / outputHeight * 2),
          float((layer.x + layer.width) / outputWidth * 2 - 1),
          float(1 - (layer.y + layer.height) / outputHeight * 2)};
}

// Repeating the first pair at the end closes the fourth side. Inner points have even places and
// outer points odd ones; the soft edge in Draw picks its alpha by that order, so the two must
// change together.
void AppendRingStrip(const GlRect& outer, const GlRect& inner, std::vector<GlPoint>* points) {
  points->insert(points->end(), {{inner.right, inner.top},
                                 {outer.right, outer.top},
                                 {inner.left, inner.top},
                                 {outer.left, outer.top},
                                 {inner.left, inner.bottom},
                                 {outer.left, outer.bottom},
                                 {inner.right, inner.bottom},
                                 {outer.right, outer.bottom},
                                 {inner.right, inner.top},
                                 {outer.right, outer.top}});
}

// Walks the list backwards because every touch moves an entry to the front, so the layer touched
// last leads. Layers without a keyframe, and keyframes that have no texture yet, are passed over;
// Draw binds the latter when it reaches them.
void TouchFrameTextures(TextureCache* cache, const std::vector<RenderLayer>& layers,
                        std::span<const std::unique_ptr<NoGdiBitmap>> keyframes) {
  for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer) {
    if (layer->index < 0) continue;
    if (TextureCacheEntry* entry = cache->Find(keyframes[size_t(layer->index)].get())) {
      cache->Touch(entry);
    }
  }
}

// cache_ is handed the address of api_, so api_ has to stay declared before it.
GlCompositor::GlCompositor(QOpenGLFunctions_1_1* gl) : gl_(gl), api_(gl), cache_(&api_) {}

GlCompositor::~GlCompositor() {
  cache_.DeleteTextures();
}

// Needs at least one keyframe, since the first one's size sets the texture coordinates for all
// layers. Returns false when every layer was transparent or lacked a valid keyframe.
bool GlCompositor::Draw(const std::vector<RenderLayer>& layers, const GlFrameSource& source,
                        const RenderSettings& settings, int outputWidth, int outputHeight) {
  if (settings.glClearToPink) {
    gl_->glClearColor(0.8f, 0, 0.6f, 1);
    gl_->glClear(GL_COLOR_BUFFER_BIT);
  }
  gl_->glShadeModel(settings.glSmoothPolys ? GL_SMOOTH : GL_FLAT);
  TouchFrameTextures(&cache_, layers, source.keyframes);

  const int kw = source.keyframes[0]->width;
  const int kh = source.keyframes[0]->height;
  const int pw = TextureSize(kw);
  const int ph = TextureSize(kh);
  // With a picture 640 wide in a texture 1024 wide, s runs from texel 0.55 to texel 639.45, so
  // bilinear filtering never blends in a texel from beyond the picture.
  const float insetS = 0.55f / float(pw);
  const float insetT = 0.55f / float(ph);
  const float spanS = float(kw) / float(pw) - 2 * insetS;
  const float spanT = float(kh) / float(ph) - 2 * insetT;
  const TextureUploadSettings upload{settings.glSubtextures, settings.glTextureDithering};

  bool drawn = false;
  int lastTextured = -1;
  for (size_t k = 0; k < layers.size(); ++k) {
    const RenderLayer& layer = layers[k];
    if (layer.alpha <= 0) continue;
    const GlRect rect = NormalisedRect(layer, outputWidth, outputHeight);
    gl_->glEnable(GL_BLEND);
    gl_->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    uint8_t colour[4] = {0, 0, 0, 255};
    // A negative index is a plain black layer: it keeps the opaque black set above, whatever its
    // alpha, and needs no texture.
    if (layer.index < 0) {
      gl_->glDisable(GL_TEXTURE_2D);
    } else {
      const NoGdiBitmap* keyframe = source.keyframes[size_t(layer.index)].get();
      if (!keyframe || !keyframe->IsValid()) continue;
      lastTextured = layer.index;
      // The row limit of UINT32_MAX asks for the whole picture now, as it is drawn at once;
      // Prefetch passes a small limit instead.
      cache_.BindTexture(*keyframe, settings.gl16BitTextures, UINT32_MAX, upload);
      gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
      gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
      gl_->glEnable(GL_TEXTURE_2D);
      const int filter = settings.openGLBilinear ? GL_LINEAR : GL_NEAREST;
      gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
      gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
      // With glShowPolys, odd keyframes are tinted yellow so that neighbouring layers can be told
      // apart.
      const bool tinted = settings.glShowPolys && layer.index % 2 == 1;
      colour[0] = colour[1] = tinted ? 215 : 255;
      colour[2] = tinted ? 88 : 255;
      colour[3] = uint8_t(layer.alpha * 255 + 0.5);
    }
    drawn = true;

    const bool smooth = settings.glSmoothPolys;
    // Keyframe 0 keeps a hard edge. The hole is cut to the next layer's inner rectangle, not to
    // its outline, so that this layer still lies beneath the next one's soft edge and shows
    // through as it fades.
    const float edge = smooth && layer.index > 0 ? 0.07f : 0;
    const float hole = smooth && layer.index >= 0 ? 0.07f : 0;
    const GlRect inner = rect.Inset(edge);
    // Texture coordinates are measured against the full rectangle even for points of the inner
    // one, so the picture runs on unbroken from the core into the soft edge.
    auto vertex = [&](const GlPoint& p) {
      gl_->glTexCoord2f(insetS + spanS * (p.x - rect.left) / (rect.right - rect.left),
                        insetT + spanT * (p.y - rect.bottom) / (rect.top - rect.bottom));
      gl_->glVertex3f(p.x, p.y, 1);
    };

    // The layer, less what an opaque deeper one covers.
    strip_.clear();
    // Only an opaque next layer allows a hole; under a translucent one this layer must be drawn
    // whole, as it shows through.
    if (k + 1 < layers.size() && layers[k + 1].alpha >= 1) {
      AppendRingStrip(inner, NormalisedRect(layers[k + 1], outputWidth, outputHeight).Inset(hole),
                      &strip_);
    } else {
      strip_ = {{inner.right, inner.top},
                {inner.left, inner.top},
                {inner.right, inner.bottom},
                {inner.left, inner.bottom}};
    }
    gl_->glColor4ub(colour[0], colour[1], colour[2], colour[3]);
    gl_->glBegin(GL_QUAD_STRIP);
    for (const GlPoint& p : strip_) vertex(p);
    gl_->glEnd();

    // The soft edge: from the layer's alpha at the inner rectangle to none at
    // its own edge.
    if (edge > 0) {
      // Halving the colour with glShowPolys makes the soft edge stand out from the core.
      const int divisor = settings.glShowPolys ? 2 : 1;
      strip_.clear();
      AppendRingStrip(rect, inner, &strip_);
      gl_->glBegin(GL_QUAD_STRIP);
      for (size_t i = 0; i < strip_.size(); ++i) {
        // Even points lie on the inner rectangle and take the layer's alpha, odd ones on the
        // outline and take none. Smooth shading, set above whenever edge can exceed 0,
        // interpolates between them.
        gl_->glColor4ub(colour[0] / divisor, colour[1] / divisor, colour[2] / divisor,
                        i % 2 == 0 ? colour[3] : 0);
        vertex(strip_[i]);
      }
      gl_->glEnd();
    }
  }

  if (settings.glOverlayMeter) DrawOverlayMeter(source);
  if (settings.glSubtextures) Prefetch(layers, source, settings, lastTextured);
  return drawn;
}

// Drops the frame's model-view matrix, so the meter neither scales nor turns with the picture, and
// leaves the identity behind.
void GlCompositor::DrawOverlayMeter(const GlFrameSource& source) {
  // A movie of one keyframe has no length to show.
  if (source.count <= 1) return;
  const double last = source.count - 1;
  gl_->glMatrixMode(GL_MODELVIEW);
  gl_->glLoadIdentity();
  gl_->glEnable(GL_BLEND);
  gl_->glDisable(GL_TEXTURE_2D);
  gl_->glColor4ub(40, 40, 150, 150);
  // The bar grows from the left edge: with 11 keyframes, position 5 gives 5 / 10 * 2 - 1 = 0, the
  // middle of the view.
  gl_->glRectf(-1, 1, float(source.position / last * 2 - 1), 0.96f);
  gl_->glColor4ub(40, 40, 40, 150);
  // Each marker is a small pentagon hanging from the top edge, its tip at the marker's position.
  for (double marker : source.markers) {
    const float e = float(marker / last * 2 - 1);
    gl_->glBegin(GL_POLYGON);
    gl_->glVertex2f(e + 0.007f, 1);
    gl_->glVertex2f(e + 0.007f, 0.976f);
    gl_->glVertex2f(e, 0.96f);
    gl_->glVertex2f(e - 0.007f, 0.976f);
    gl_->glVertex2f(e - 0.007f, 1);
    gl_->glEnd();
  }
}

// Spreads the next texture's upload over the frames before it is needed. layers must not be empty
// when the position moves backwards, as the first layer is then read.
void GlCompositor::Prefetch(const std::vector<RenderLayer>& layers, const GlFrameSource& source,
                            const RenderSettings& settings, int lastTextured) {
  const double change = source.positionChange;
  const int kh = source.keyframes[0]->height;
  // The rows keep pace with the movement: at height 600 and a change of 0.25 a frame, 151 rows are
  // asked for, so four frames cover the picture. Slow movement still gets 20 rows, and the upper
  // bound keeps the conversion to uint32_t in range.
  const double wanted = std::trunc(kh * std::fabs(change)) + 1;
  const uint32_t rows = uint32_t(std::clamp(wanted, 20.0, double(UINT32_MAX)));
  // Moving backwards, the next keyframe needed is the one before the coarsest layer; moving
  // forwards or standing still, the one after the deepest textured layer.
  int target = change < 0 ? layers.front().index - 1 : lastTextured + 1;
  // When no layer was textured, the sum above would give keyframe 0; keyframe 1 is taken instead.
  if (change >= 0 && lastTextured < 0) target = 1;
  if (target < 0 || target >= source.count) return;
  const NoGdiBitmap* keyframe = source.keyframes[size_t(target)].get();
  if (!keyframe || !keyframe->IsValid()) return;
  cache_.BindTexture(*keyframe, settings.gl16BitTextures, rows,
                     {settings.glSubtextures, settings.glTextureDithering});
}

}  // namespace player
