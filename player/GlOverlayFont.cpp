/*
 * Renders a font's first 256 characters into one texture and draws text from it as textured
 * strips, chiefly the frame rate in the view's lower left corner. Create lays out the glyphs,
 * paints them with Qt and uploads them; Draw and Measure then look up each byte of a text in the
 * same glyph table. Create, Release and the drawing calls need the context current. DrawFrameRate
 * is meant to run once a frame, since each call also records the time that the next rate is
 * measured from.
 */
#include "player/GlOverlayFont.h"

#include <QFontMetrics>
#include <QImage>
#include <QOpenGLFunctions_1_1>
#include <QPainter>
#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "framework/NumberText.h"

namespace player {

// The first call only sets the starting time and returns false. With times in seconds, a gap of
// 0.03 is stored as 33, the fraction dropped; the cap at INT_MAX keeps the conversion defined for
// tiny gaps.
bool FrameRateRing::Record(double now) {
  const bool measured = started_;
  const double elapsed = now - previous_;
  previous_ = now;
  started_ = true;
  // Two frames at the same instant have no rate.
  if (!measured || !(elapsed > 0)) return measured;
  rates_[next_] = int(std::min(1 / elapsed, double(INT_MAX)));
  // The sixth rate overwrites the oldest. Text needs only the sum, lowest and highest, so the
  // order in the ring does not matter.
  next_ = (next_ + 1) % 5;
  count_ = std::min(count_ + 1, 5);
  return true;
}

std::string FrameRateRing::Text() const {
  if (count_ == 0) return {};
  double sum = 0;
  int lowest = INT_MAX, highest = INT_MIN;
  for (int i = 0; i < count_; ++i) {
    sum += rates_[i];
    lowest = std::min(lowest, rates_[i]);
    highest = std::max(highest, rates_[i]);
  }
  const std::string low = std::to_string(lowest);
  const std::string high = std::to_string(highest);
  // Rates of 58 and 62 read "(058-062)". Limiting the size to 3 keeps the unsigned subtraction
  // from wrapping when a rate has four digits or more.
  return framework::FormatFixed(sum / count_, 2, 6, '0') + " (" +
         std::string(3 - std::min<size_t>(3, low.size()), '0') + low + "-" +
         std::string(3 - std::min<size_t>(3, high.size()), '0') + high + ")";
}

void GlOverlayFont::Create(QOpenGLFunctions_1_1* gl, const QFont& font) {
  // Must come before gl_ is replaced, so that the old texture is deleted through the functions
  // that made it.
  Release();
  gl_ = gl;
  const QFontMetrics metrics(font);
  // The extra pixel here, and in each advance below, leaves room for the shadow.
  lineHeight_ = metrics.height() + 1;
  atlasHeight_ = 256;
  // Glyphs in code order, row by row, two pixels apart between rows.
  int x = 0, y = 1;
  // The layout is finished before the image is made, because only then is the atlas height known.
  // It doubles as rows are added, so it stays a power of two.
  for (int code = 0; code < 256; ++code) {
    const int advance = metrics.horizontalAdvance(QChar(code)) + 1;
    if (x + advance > kAtlasWidth) {
      x = 0;
      y += lineHeight_ + 2;
      while (y + lineHeight_ > atlasHeight_) atlasHeight_ *= 2;
    }
    glyphs_[code] = {x, y, advance};
    x += advance;
  }

  // White glyphs on black, each drawn opaque into its cell.
  QImage cells(kAtlasWidth, atlasHeight_, QImage::Format_RGB32);
  cells.fill(Qt::black);
  {
    QPainter painter(&cells);
    painter.setFont(font);
    painter.setPen(Qt::white);
    for (int code = 0; code < 256; ++code) {
      const Glyph& g = glyphs_[code];
      // Clears whatever an earlier glyph spilled into this cell.
      painter.fillRect(g.x, g.y, g.advance, lineHeight_, Qt::black);
      painter.drawText(QRect(g.x, g.y, g.advance, lineHeight_), Qt::AlignLeft | Qt::AlignTop,
                       QString(QChar(code)));
    }
  }
  // Lit pixels opaque, and the pixel below and to the right of each at least
  // half opaque: a one-pixel shadow.
  std::vector<uint8_t> rgba(size_t(kAtlasWidth) * size_t(atlasHeight_) * 4, 0);
  // The last row and column are left out because their shadow would fall outside the buffer.
  for (int row = 0; row + 1 < atlasHeight_; ++row) {
    const QRgb* line = reinterpret_cast<const QRgb*>(cells.constScanLine(row));
    for (int column = 0; column + 1 < kAtlasWidth; ++column) {
      const QRgb pixel = line[column];
      if ((pixel & 0xffffff) == 0) continue;
      uint8_t* out = &rgba[(size_t(row) * kAtlasWidth + size_t(column)) * 4];
      out[0] = uint8_t(qRed(pixel));
      out[1] = uint8_t(qGreen(pixel));
      out[2] = uint8_t(qBlue(pixel));
      out[3] = 255;
      // Only alpha is set, so the shadow stays black. Its pixel comes later in the scan, and if
      // lit itself it is then made fully opaque.
      rgba[((size_t(row) + 1) * kAtlasWidth + size_t(column) + 1) * 4 + 3] |= 0x80;
    }
  }
  GLuint name = 0;
  gl_->glGenTextures(1, &name);
  texture_ = name;
  gl_->glBindTexture(GL_TEXTURE_2D, texture_);
  gl_->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  // Texture row i is atlas row i from the top.
  gl_->glTexImage2D(GL_TEXTURE_2D, 0, 4, kAtlasWidth, atlasHeight_, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                    rgba.data());
}

// Zeroing texture_ makes a second call harmless and turns Draw into a no-op; the glyph table
// stays.
void GlOverlayFont::Release() {
  if (texture_ != 0 && gl_) {
    const GLuint name = texture_;
    gl_->glDeleteTextures(1, &name);
  }
  texture_ = 0;
}

int GlOverlayFont::Measure(const std::string& text) const {
  int width = 0;
  // Reading bytes as unsigned keeps codes from 128 up from becoming negative indices. Each byte is
  // one character, so UTF-8 sequences are not joined.
  for (unsigned char c : text) width += glyphs_[c].advance;
  return width;
}

// Starts at the origin of the current matrices, one unit to a pixel of the atlas. Blending, the
// alpha test and the font's texture stay set afterwards.
void GlOverlayFont::Draw(const std::string& text) {
  if (!texture_) return;
  gl_->glDisable(GL_LIGHTING);
  gl_->glEnable(GL_TEXTURE_2D);
  gl_->glBindTexture(GL_TEXTURE_2D, texture_);
  gl_->glEnable(GL_BLEND);
  gl_->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  gl_->glEnable(GL_ALPHA_TEST);
  // Drops the empty background but keeps the shadow, whose alpha is about 0.5.
  gl_->glAlphaFunc(GL_GREATER, 0.2f);
  gl_->glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  gl_->glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  gl_->glDisable(GL_CULL_FACE);
  // Modulation turns the white glyphs cyan, while the black shadow stays black.
  gl_->glColor4ub(0, 255, 255, 255);
  const float aw = kAtlasWidth;
  const float ah = float(atlasHeight_);
  const float l = float(lineHeight_);
  float px = 0;
  const float py = 0;
  for (unsigned char c : text) {
    const Glyph& g = glyphs_[c];
    const float a = float(g.advance);
    gl_->glBegin(GL_TRIANGLE_STRIP);
    // The glyph's top row in the atlas goes to the upper vertices, as y runs upwards here.
    gl_->glTexCoord2f(float(g.x) / aw, float(g.y) / ah);
    gl_->glVertex2f(px, py + l);
    gl_->glTexCoord2f(float(g.x) / aw, (float(g.y) + l) / ah);
    gl_->glVertex2f(px, py);
    gl_->glTexCoord2f((float(g.x) + a) / aw, float(g.y) / ah);
    gl_->glVertex2f(px + a, py + l);
    gl_->glTexCoord2f((float(g.x) + a) / aw, (float(g.y) + l) / ah);
    gl_->glVertex2f(px + a, py);
    gl_->glEnd();
    px += a;
  }
}

void GlOverlayFont::DrawFrameRate(int width, int height, double now) {
  // Record stands first so that the time is taken even when nothing can be drawn.
  if (!frameRates_.Record(now) || frameRates_.Count() == 0 || width <= 0 || height <= 0) return;
  gl_->glDisable(GL_DEPTH_TEST);
  gl_->glDisable(GL_ALPHA_TEST);
  gl_->glShadeModel(GL_SMOOTH);
  gl_->glMatrixMode(GL_PROJECTION);
  gl_->glPushMatrix();
  gl_->glLoadIdentity();
  gl_->glMatrixMode(GL_MODELVIEW);
  gl_->glPushMatrix();
  gl_->glLoadIdentity();
  // GL applies the translation first, then the scale: pixel (0, 0) lands on (-1, -1) and (width,
  // height) on (1, 1), so Draw works in pixels.
  gl_->glScalef(2.0f / float(width), 2.0f / float(height), 1);
  gl_->glTranslatef(-float(width) / 2, -float(height) / 2, 0);
  gl_->glViewport(0, 0, width, height);
  Draw(frameRates_.Text());
  // The layers of the next frame fade out to nothing at their edges, which
  // an alpha test left on would cut.
  gl_->glDisable(GL_ALPHA_TEST);
  gl_->glMatrixMode(GL_PROJECTION);
  gl_->glPopMatrix();
  gl_->glMatrixMode(GL_MODELVIEW);
  gl_->glPopMatrix();
}

}  // namespace player
