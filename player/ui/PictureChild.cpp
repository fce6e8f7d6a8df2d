/*
 * Shows the movie's frames without OpenGL by keeping a private copy of the latest picture and
 * painting it over the widget. Rendered frames and bitmaps handed over both go through Take into
 * the same image, which paintEvent then draws. RenderFrame only schedules that paint, so several
 * updates may merge into one, while ShowBitmap paints before it returns.
 */
#include "player/ui/PictureChild.h"

#include <QPainter>
#include <cstring>

#include "framework/ui/BitmapDrawing.h"
#include "player/FrameDecoding.h"

namespace player::ui {

SoftwarePicture::SoftwarePicture(QWidget* parent) : QWidget(parent) {
  // Every pixel is painted each time: nothing to erase first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
}

// A failed render returns before anything is stored, so the picture and the "Loading..." state
// stay as they were.
bool SoftwarePicture::RenderFrame(const FrameArguments& frame, TweenRenderer& renderer) {
  if (!renderer.DrawFrame(frame.keyframes, frame.anchors, frame.position, frame.count,
                          frame.cycleOffset)) {
    return false;
  }
  Take(renderer.Output(), frame.cycleOffset);
  loading_ = false;
  update();
  return true;
}

void SoftwarePicture::ShowBitmap(framework::AbstractBitmap* bitmap, bool loading, int cycleOffset) {
  loading_ = loading;
  if (bitmap && bitmap->IsValid()) {
    Take(*bitmap, cycleOffset);
  } else {
    image_ = QImage();
  }
  // Shown now: the loader hands the events no time until the movie is in.
  repaint();
}

void SoftwarePicture::Take(framework::AbstractBitmap& bitmap, int cycleOffset) {
  const QImage view = framework::ui::BitmapImage(bitmap);
  if (view.isNull()) {
    image_ = QImage();
    return;
  }
  // Indexed pictures stay indexed (colour cycling rotates only their
  // table); true colour becomes 32 bits, the form the screen takes fastest.
  const QImage::Format format =
      view.format() == QImage::Format_Indexed8 ? QImage::Format_Indexed8 : QImage::Format_RGB32;
  if (view.format() != format) {
    image_ = view.convertToFormat(format);
  } else {
    // Frames of an unchanged size and format are written over the same memory; a new image is made
    // only when one of them differs.
    if (image_.size() != view.size() || image_.format() != format) {
      image_ = QImage(view.size(), format);
    }
    // Only the pixel bytes of a row are copied, line by line, because the two images may pad their
    // rows differently: 320 pixels take 320 bytes indexed and 1280 at 32 bits.
    const size_t rowBytes = size_t(view.width()) * size_t(view.depth() / 8);
    for (int y = 0; y < view.height(); ++y) {
      std::memcpy(image_.scanLine(y), view.constScanLine(y), rowBytes);
    }
  }
  if (format == QImage::Format_Indexed8 && bitmap.bytesPerPixel == 1) {
    framework::ColourTableEntry rotated[256];
    RotateColourTable(bitmap.GetColourTable(), rotated, cycleOffset);
    QList<QRgb> table(256);
    for (int i = 0; i < 256; ++i)
      table[i] = qRgb(rotated[i].red, rotated[i].green, rotated[i].blue);
    image_.setColorTable(table);
  }
}

void SoftwarePicture::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (image_.isNull()) {
    painter.fillRect(rect(), Qt::black);
    return;
  }
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  QRect box;
  if (loading_) {
    // White on black in the middle; the picture is drawn around it.
    const QString text = QStringLiteral("Loading...");
    const QSize size = painter.fontMetrics().size(Qt::TextSingleLine, text);
    box = QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    // The box is cut out of the clip so that the picture never flashes under the text; clipping
    // must end before the box itself is filled.
    painter.setClipRegion(QRegion(rect()).subtracted(box));
  }
  if (image_.size() == size()) {
    painter.drawImage(0, 0, image_);
  } else {
    painter.drawImage(rect(), image_);
  }
  if (loading_) {
    painter.setClipping(false);
    painter.fillRect(box, Qt::black);
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, QStringLiteral("Loading..."));
  }
}

}  // namespace player::ui
