/*
 * Draws the zoom position as text over a finished frame. The text is first painted by Qt into a
 * small transparent image, then merged into the frame pixel by pixel, since the frame is a plain
 * bitmap of 8-bit indices or colour bytes. Painter and font must be finished with before the merge
 * reads the glyph rows.
 */
#include "player/ZoomText.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdint>

#include "framework/NumberText.h"

namespace player {

namespace {

// Squared distance over blue, green and red; on a tie the lowest index wins.
int NearestToWhite(const framework::ColourTableEntry* table) {
  int best = 0;
  int bestDistance = INT32_MAX;
  for (int i = 0; i < 256; ++i) {
    const int b = 255 - table[i].blue, g = 255 - table[i].green, r = 255 - table[i].red;
    const int distance = b * b + g * g + r * r;
    if (distance < bestDistance) best = i, bestDistance = distance;
  }
  return best;
}

}  // namespace

void DrawZoomText(framework::AbstractBitmap* output, double position) {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) || !output->IsValid()) return;
  const int pixelSize = output->height / 30;
  if (pixelSize < 1) return;
  const QString text = QString::fromStdString(framework::FormatFixed(position, 2, 7) + " zooms");
  QFont font(QStringLiteral("Arial"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelSize);
  const QFontMetrics metrics(font);
  const int textWidth = std::max(1, metrics.horizontalAdvance(text));
  const int textHeight = std::max(1, metrics.ascent() + metrics.descent());

  // The glyphs' coverage, white on transparent.
  QImage glyphs(textWidth, textHeight, QImage::Format_ARGB32_Premultiplied);
  glyphs.fill(Qt::transparent);
  {
    QPainter painter(&glyphs);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(0, metrics.ascent(), text);
  }

  const int left = output->width - textWidth;
  const int top = output->height - textHeight;
  const int white = output->bytesPerPixel == 1 ? NearestToWhite(output->GetColourTable()) : 0;
  // A text larger than the frame gives a negative top or left; starting at its negation skips the
  // rows and columns outside.
  for (int gy = std::max(0, -top); gy < textHeight; ++gy) {
    const QRgb* coverage = reinterpret_cast<const QRgb*>(glyphs.constScanLine(gy));
    uint8_t* row = output->GetRow(top + gy);
    for (int gx = std::max(0, -left); gx < textWidth; ++gx) {
      const int a = qAlpha(coverage[gx]);
      if (a == 0) continue;
      uint8_t* pixel = row + size_t(left + gx) * size_t(output->bytesPerPixel);
      if (output->bytesPerPixel == 1) {
        if (a >= 128) *pixel = uint8_t(white);
        continue;
      }
      // Adding 127 rounds to nearest: a channel of 100 at coverage 128 gains (155 * 128 + 127) /
      // 255 = 78 and becomes 178; coverage 255 gives exactly 255.
      for (int k = 0; k < 3; ++k) pixel[k] = uint8_t(pixel[k] + ((255 - pixel[k]) * a + 127) / 255);
    }
  }
}

}  // namespace player
