// The picture a view shows, with the scratch images its instant previews
// need: every change of the view is shown at once from the old picture
// (scrolled, scaled, rotated, or animated for a zoom), long before the
// calculation has produced new pixels.
//
// Previews draw on `dc`, a painter onto what the window shows (the view's
// screen image); a null dc draws nothing there. Committing a preview also
// puts it into this bitmap, so the calculation that follows starts from it.
// Everything here runs on the user-interface thread; calculation workers may
// paint finished blocks into this bitmap meanwhile (only after PrepareZoom,
// see AnimateZoom).
#pragma once

#include <functional>
#include <memory>
#include <shared_mutex>

#include "framework/Bitmap.h"

class QPainter;

namespace app {

class MandBitmap : public framework::Bitmap {
 public:
  // Palette mode on (the shared palette's indexes); no scratch image.
  MandBitmap();
  ~MandBitmap() override;

  // Paints black what lies outside the rectangle (left, top, w, h) within
  // 0..W x 0..H: on the painter, or straight into a bitmap of any depth
  // (index 0 is black in the shared palette).
  void FillOutside(QPainter& dc, int left, int top, int w, int h) const;
  static void FillOutside(framework::AbstractBitmap& target, int left, int top, int w, int h);

  // Clears this bitmap black and, with a dc, draws it there.
  void ClearAndDraw(QPainter* dc);
  // Scrolls this bitmap by (dx, dy), black where nothing moved in, and
  // draws it on dc. Always committed.
  void PreviewScroll(QPainter* dc, int dx, int dy);
  // The picture scaled by s about the fixed point (x, y).
  void PreviewScale(QPainter* dc, int x, int y, double s, bool commit);
  // The picture rotated by angle radians about its centre.
  void PreviewRotate(QPainter* dc, double angle, bool commit);
  // Keeps a copy of the old picture for AnimateZoom and puts the final
  // preview of the zoom into this bitmap; false when no copy can be made.
  bool PrepareZoom(int srcX, int srcY, int dstX, int dstY, double factor);

  bool HasScratch() const { return scratch_ != nullptr; }
  bool HasZoomSource() const { return zoomSource_ != nullptr; }

 private:
  friend void AnimateZoom(MandBitmap&, QPainter*, const std::function<void()>&, int, int, int, int,
                          double, bool, bool, std::shared_mutex*);
  // Made on first use at this bitmap's size and depth; null when it cannot.
  framework::Bitmap* Scratch();
  void DropScratch();

  std::unique_ptr<framework::Bitmap> scratch_;
  std::unique_ptr<framework::Bitmap> zoomSource_;
};

// How many frames a zoom animation has: max(5, int((30 - 5 * zoomSpeed) * k)),
// k = 0.35 for the wheel, else 1.
int ZoomFrameCount(int zoomSpeed, bool wheel);

// Where frame i of n draws the source: its scale s and the rectangle.
struct ZoomFrame {
  double scale;
  int left, top, width, height;
};
// twoImage doubles the scale (the source is then the half-size picture).
ZoomFrame ZoomFrameAt(int width, int height, int srcX, int srcY, int dstX, int dstY, double factor,
                      int i, int n, bool twoImage);

// The animated zoom preview: the old picture grows or shrinks from its old
// place toward the new one, one frame at a time on dc, each shown by
// present() (which repaints the window before it returns) and paced by the
// display's vertical blank. finalFrame also leaves the last frame in the
// bitmap; wheel makes the animation shorter. Reads the copy PrepareZoom made,
// or the bitmap itself when there is none; drops both scratch images.
// paintLock is the lock under which the calculation workers paint into the
// bitmap (the grid's PaintLock()): a zoom out by exactly 2 reads the bitmap
// while they paint, and holds it exclusively for each of those reads.
void AnimateZoom(MandBitmap& bitmap, QPainter* dc, const std::function<void()>& present, int srcX,
                 int srcY, int dstX, int dstY, double factor, bool finalFrame, bool wheel,
                 std::shared_mutex* paintLock = nullptr);

}  // namespace app
