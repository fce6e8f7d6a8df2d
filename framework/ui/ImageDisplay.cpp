#include "framework/ui/ImageDisplay.h"

#include <QPainter>

#include "framework/ui/BitmapDrawing.h"

namespace framework::ui {

ImageDisplay::ImageDisplay(QWidget* parent) : QWidget(parent) {
  // Every pixel is painted, so Qt need not erase the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setCursor(Qt::ArrowCursor);
}

void ImageDisplay::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  if (bitmap_ && bitmap_->IsValid()) {
    StretchDrawClipped(*bitmap_, painter, 0, 0, width(), height(), 0, 0, bitmap_->width,
                       bitmap_->height);
  } else {
    painter.fillRect(rect(), Qt::black);
  }
}

}  // namespace framework::ui
