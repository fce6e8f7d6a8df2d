/*
 * Lets Qt paint from and into a bitmap's own memory by laying a QImage over its rows. Reading goes
 * through BitmapImage, which StretchBlt uses for the drawing functions and CopyToClipboard for its
 * copy, while BitmapPainter lays a writable image over the same rows. ClipStretch does the
 * clipping arithmetic apart from any painting. A reporter installed at start-up shows a message
 * box when a bitmap cannot be created.
 */
#include "framework/ui/BitmapDrawing.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QThread>
#include <QVector>
#include <cerrno>

#include "framework/BitmapCreateFailure.h"
#include "framework/ui/ShellHelpers.h"

namespace framework::ui {
namespace {

// The distance from one row to the next, or 0 when the rows do not follow
// each other top-down in memory (a QImage cannot describe that).
qsizetype RowStep(AbstractBitmap& bitmap) {
  // Rows are padded to a multiple of 4 bytes: 5 pixels of 3 bytes take 15, rounded up to 16.
  const qsizetype packed = (qsizetype(bitmap.bytesPerPixel) * bitmap.width + 3) & ~qsizetype(3);
  // With a single row there is no second one to measure the distance to.
  if (bitmap.height < 2) return packed;
  const qsizetype step = bitmap.GetRow(1) - bitmap.GetRow(0);
  return step >= packed ? step : 0;
}

// A depth not listed gives Format_Invalid, which BitmapImage turns into a null picture and
// BitmapPainter into an inactive painter.
QImage::Format FormatOf(const AbstractBitmap& bitmap) {
  switch (bitmap.bytesPerPixel) {
    case 1:
      return QImage::Format_Indexed8;
    case 3:
      return QImage::Format_BGR888;
    case 4:
      return QImage::Format_RGB32;
    default:
      return QImage::Format_Invalid;
  }
}

QVector<QRgb> ColourTableOf(AbstractBitmap& bitmap) {
  const ColourTableEntry* table = bitmap.GetColourTable();
  // All 256 entries are filled, so each possible pixel byte has a colour; without a table they
  // stay black.
  QVector<QRgb> colours(256, qRgb(0, 0, 0));
  if (table) {
    for (int i = 0; i < 256; ++i) colours[i] = qRgb(table[i].red, table[i].green, table[i].blue);
  }
  return colours;
}

// The clip box of a painter: the device's area in the painter's own
// coordinates, narrowed by its clipping.
QRect ClipBoxOf(QPainter& painter) {
  QRect box(0, 0, 0, 0);
  if (const QPaintDevice* device = painter.device()) {
    // The device size is in device pixels, so it is mapped back through the transform: for a
    // painter moved right by 10 the box starts at x = -10.
    box = painter.transform().inverted().mapRect(QRect(0, 0, device->width(), device->height()));
  }
  // toAlignedRect rounds outward, so a pixel the clipping covers only in part stays in the box.
  if (painter.hasClipping()) box &= painter.clipBoundingRect().toAlignedRect();
  return box;
}

void ReportOnUserInterfaceThread(int errorCode) {
  const QCoreApplication* app = QCoreApplication::instance();
  // Message boxes belong to the application's thread; a failure on another thread, or without an
  // application object, is not shown.
  if (!app || QThread::currentThread() != app->thread()) return;
  // The box is passed only the text, so the error code travels in errno.
  errno = errorCode;
  ShowLastErrorBox("CreateDIBSection failed.");
}

}  // namespace

const QImage BitmapImage(AbstractBitmap& bitmap) {
  const QImage::Format format = FormatOf(bitmap);
  const qsizetype step = bitmap.IsValid() ? RowStep(bitmap) : 0;
  if (format == QImage::Format_Invalid || step == 0) return QImage();
  // The const-data constructor: anything that would write copies first, so
  // the bitmap's memory is only ever read through this picture.
  QImage image(static_cast<const uchar*>(bitmap.GetRow(0)), bitmap.width, bitmap.height, step,
               format);
  if (format == QImage::Format_Indexed8) image.setColorTable(ColourTableOf(bitmap));
  return image;
}

BitmapPainter::BitmapPainter(AbstractBitmap& bitmap) {
  const QImage::Format format = FormatOf(bitmap);
  const qsizetype step = bitmap.IsValid() ? RowStep(bitmap) : 0;
  // Returning before begin leaves the painter inactive, which is what IsActive reports.
  if (format == QImage::Format_Invalid || format == QImage::Format_Indexed8 || step == 0) return;
  // The writable-data constructor: what is painted lands directly in the bitmap's rows. image_ is
  // declared before painter_ and so outlives it, as a painter needs its device until it ends.
  image_ = QImage(bitmap.GetRow(0), bitmap.width, bitmap.height, step, format);
  painter_.begin(&image_);
}

void Draw(AbstractBitmap& bitmap, QPainter& painter) {
  DrawPart(bitmap, painter, 0, 0, bitmap.width, bitmap.height, 0, 0);
}

void DrawPart(AbstractBitmap& bitmap, QPainter& painter, int dx, int dy, int w, int h, int sx,
              int sy) {
  StretchBlt(bitmap, painter, dx, dy, w, h, sx, sy, w, h);
}

void StretchBlt(AbstractBitmap& bitmap, QPainter& painter, int dx, int dy, int dw, int dh, int sx,
                int sy, int sw, int sh) {
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
  const QImage image = BitmapImage(bitmap);
  if (image.isNull()) return;
  const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
  // The hint belongs to the caller's painter, so its former value is put back after the draw.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(QRect(dx, dy, dw, dh), image, QRect(sx, sy, sw, sh));
  painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

bool ClipStretch(StretchRects& r, const QRect& clipBox) {
  if (r.dw <= 0 || r.dh <= 0 || r.sw <= 0 || r.sh <= 0) return false;
  // 64 bits: sw x 65536 passes 32 bits from 32768 source pixels up.
  const int64_t kx = (int64_t(r.sw) << 16) / r.dw;
  const int64_t ky = (int64_t(r.sh) << 16) / r.dh;
  // QRect::right() is the last column inside the box, so the exclusive edge is taken from x and
  // width.
  const int64_t clipRight = int64_t(clipBox.x()) + clipBox.width();
  const int64_t clipBottom = int64_t(clipBox.y()) + clipBox.height();
  // Example: dy -10, dh 100, sy 0, sh 50 gives ky 32768 (one half), so t is 5 and the draw becomes
  // dy 0, dh 90, sy 5, sh 45.
  if (r.dy < 0) {
    const int64_t n = -int64_t(r.dy);
    const int64_t t = (n * ky) >> 16;
    r.dh = int(r.dh - n);
    r.sy = int(r.sy + t);
    r.sh = int(r.sh - t);
    r.dy = 0;
  }
  // Only the sizes shrink here, as the top edge stays. Continuing the example, a clip bottom of 60
  // gives n 30, which takes 15 source rows and leaves dh 60, sh 30. ky still comes from the uncut
  // rectangles.
  if (int64_t(r.dy) + r.dh > clipBottom) {
    const int64_t n = int64_t(r.dy) + r.dh - clipBottom;
    r.sh = int(r.sh - ((n * ky) >> 16));
    r.dh = int(r.dh - n);
  }
  if (r.dx < 0) {
    const int64_t n = -int64_t(r.dx);
    const int64_t t = (n * kx) >> 16;
    r.dw = int(r.dw - n);
    r.sx = int(r.sx + t);
    r.sw = int(r.sw - t);
    r.dx = 0;
  }
  if (int64_t(r.dx) + r.dw > clipRight) {
    const int64_t n = int64_t(r.dx) + r.dw - clipRight;
    r.sw = int(r.sw - ((n * kx) >> 16));
    r.dw = int(r.dw - n);
  }
  // A target wholly outside the clip box leaves nothing, not a mirrored draw.
  return r.dw > 0 && r.dh > 0 && r.sw > 0 && r.sh > 0;
}

void StretchDrawClipped(AbstractBitmap& bitmap, QPainter& painter, int dx, int dy, int dw, int dh,
                        int sx, int sy, int sw, int sh) {
  if (!bitmap.IsValid()) return;
  StretchRects r{dx, dy, dw, dh, sx, sy, sw, sh};
  // The clipped rectangles are in the painter's own coordinates, as is the box, so they can be
  // drawn without converting.
  if (!ClipStretch(r, ClipBoxOf(painter))) return;
  StretchBlt(bitmap, painter, r.dx, r.dy, r.dw, r.dh, r.sx, r.sy, r.sw, r.sh);
}

void ScaleAndDraw(AbstractBitmap& source, AbstractBitmap& destination, QPainter& painter, int dx,
                  int dy, int dw, int dh, int sw, int sh) {
  const QRect box = ClipBoxOf(painter);
  const PixelRect clip{box.left(), box.top(), box.left() + box.width(), box.top() + box.height()};
  source.ScaleInto(&destination, dx, dy, dw, dh, sw, sh, &clip);
  // The destination is laid out like the painter's surface, so the same (dx, dy) is both the
  // source and the target corner.
  DrawPart(destination, painter, dx, dy, dw, dh, dx, dy);
}

bool CopyToClipboard(AbstractBitmap& bitmap) {
  // The cast also fails for a plain QCoreApplication, which has no clipboard.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
  const QImage view = BitmapImage(bitmap);
  if (view.isNull()) return false;
  // A deep copy: the clipboard keeps its image after the bitmap is gone.
  const QImage copy = view.format() == QImage::Format_RGB32
                          ? view.copy()
                          : view.convertToFormat(QImage::Format_RGB32);
  if (copy.isNull()) return false;
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return false;
  clipboard->setImage(copy);
  return true;
}

void InstallBitmapCreateFailureReport() {
  SetBitmapCreateFailureReporter(&ReportOnUserInterfaceThread);
}

}  // namespace framework::ui
