// Bitmaps on the screen: drawing a bitmap, or part of it, onto a window or
// any other paint device, stretched and clipped drawing, scaling through a
// second bitmap, and the clipboard copy. The bitmaps own their pixels; the
// pictures handed out here only look at them.
#pragma once

#include <QImage>
#include <QPainter>

#include "framework/AbstractBitmap.h"

namespace framework::ui {

// A read-only picture of the bitmap's pixels for drawing, with the bitmap's
// colour table for 8-bit ones (refreshed from the IdentityPalette in palette
// mode). It shares the bitmap's memory and never writes to it: valid until
// the bitmap is freed or re-created. Null for an invalid bitmap. It reads the
// pixels as they are at the moment of drawing; whoever lets calculation
// workers write into a bitmap while it is drawn must order the two.
const QImage BitmapImage(AbstractBitmap& bitmap);

// A painter onto a true-colour bitmap's own pixels, for drawing into the
// bitmap (the fill around a preview, a frame stretched onto it). Painters
// cannot draw 8-bit indexes: for those, and for invalid bitmaps, IsActive is
// false and nothing may be drawn. Drawing ends when the object goes.
class BitmapPainter {
 public:
  explicit BitmapPainter(AbstractBitmap& bitmap);
  BitmapPainter(const BitmapPainter&) = delete;
  BitmapPainter& operator=(const BitmapPainter&) = delete;

  bool IsActive() const { return painter_.isActive(); }
  QPainter& Painter() { return painter_; }

 private:
  QImage image_;
  QPainter painter_;
};

// The bitmap drawn unscaled with its top-left corner at (0, 0).
void Draw(AbstractBitmap& bitmap, QPainter& painter);
// The w x h rectangle at (sx, sy) of the bitmap drawn unscaled at (dx, dy).
void DrawPart(AbstractBitmap& bitmap, QPainter& painter, int dx, int dy, int w, int h, int sx,
              int sy);
// The sw x sh rectangle at (sx, sy) stretched over the dw x dh rectangle at
// (dx, dy), nearest neighbour, with no clipping of its own.
void StretchBlt(AbstractBitmap& bitmap, QPainter& painter, int dx, int dy, int dw, int dh, int sx,
                int sy, int sw, int sh);

// The rectangles of a stretched draw after clipping: destination (dx, dy,
// dw, dh) and source (sx, sy, sw, sh).
struct StretchRects {
  int dx, dy, dw, dh;
  int sx, sy, sw, sh;
  bool operator==(const StretchRects&) const = default;
};

// Cuts a stretched draw to what lies above the clip box's right and bottom
// edges and below and right of (0, 0), moving the source by whole source
// pixels (the scale factors are 16.16 fixed point). False when nothing is left
// to draw: an empty destination or source, before or after cutting.
bool ClipStretch(StretchRects& rects, const QRect& clipBox);

// StretchBlt after ClipStretch against the painter's clip box (the device's
// area, narrowed by the painter's clipping). Nothing for an invalid bitmap or
// an empty rectangle.
void StretchDrawClipped(AbstractBitmap& bitmap, QPainter& painter, int dx, int dy, int dw, int dh,
                        int sx, int sy, int sw, int sh);

// Scales source (sw x sh, its own size) into the dw x dh rectangle at (dx, dy)
// of destination, limited to the painter's clip box, then draws that
// rectangle of destination unscaled at (dx, dy) of the painter.
void ScaleAndDraw(AbstractBitmap& source, AbstractBitmap& destination, QPainter& painter, int dx,
                  int dy, int dw, int dh, int sw, int sh);

// Puts a copy of the bitmap on the clipboard as an image; false for an
// invalid bitmap or without a graphical application.
bool CopyToClipboard(AbstractBitmap& bitmap);

// From now on a bitmap that cannot get its pixels says "CreateDIBSection
// failed." with the system error code, when that happens on the
// user-interface thread. Called by the application base.
void InstallBitmapCreateFailureReport();

}  // namespace framework::ui
