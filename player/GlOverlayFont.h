// Text over the OpenGL picture: a bitmap font whose 256 glyphs (Latin-1)
// lie in one texture atlas, drawn cyan with a dark one-pixel shadow, and the
// frame-rate line it shows in the view's bottom-left corner.
#pragma once

#include <QFont>
#include <cstdint>
#include <string>

class QOpenGLFunctions_1_1;

namespace player {

// The last five frame rates, from the times of the frames shown.
class FrameRateRing {
 public:
  // Notes a frame shown at now (seconds). False for the first frame, which
  // has no frame before it to measure from.
  bool Record(double now);
  // "%06.2f (%03d-%03d)": the mean, lowest and highest of the rates noted.
  std::string Text() const;
  int Count() const { return count_; }

 private:
  int rates_[5] = {};
  int next_ = 0;
  int count_ = 0;
  double previous_ = 0;
  bool started_ = false;
};

class GlOverlayFont {
 public:
  static constexpr int kAtlasWidth = 256;

  GlOverlayFont() = default;
  // Deletes the atlas texture: the context it was made in must be current.
  ~GlOverlayFont() { Release(); }
  GlOverlayFont(const GlOverlayFont&) = delete;
  GlOverlayFont& operator=(const GlOverlayFont&) = delete;

  // Lays out the font's glyphs and makes the atlas texture in the current
  // context (replacing one made before).
  void Create(QOpenGLFunctions_1_1* gl, const QFont& font);
  // Deletes the atlas texture.
  void Release();

  // The width of the text in pixels: the sum of its glyphs' advances.
  int Measure(const std::string& text) const;
  int LineHeight() const { return lineHeight_; }
  int AtlasHeight() const { return atlasHeight_; }
  bool HasAtlas() const { return texture_ != 0; }

  // Draws the text with the bottom-left of its first glyph at the origin of
  // the current model-view, one unit a pixel.
  void Draw(const std::string& text);
  // Notes the frame shown at now and, from the second frame on, draws the
  // frame-rate line in the bottom-left corner of a view of width x height.
  void DrawFrameRate(int width, int height, double now);

 private:
  struct Glyph {
    int x = 0;
    int y = 0;
    int advance = 0;
  };

  QOpenGLFunctions_1_1* gl_ = nullptr;
  uint32_t texture_ = 0;
  int lineHeight_ = 0;
  int atlasHeight_ = 256;
  Glyph glyphs_[256];
  FrameRateRing frameRates_;
};

}  // namespace player
