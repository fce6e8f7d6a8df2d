#include "framework/ui/MeterDisplay.h"

#include <QPainter>
#include <algorithm>
#include <cstdint>

#include "framework/Bitmap.h"
#include "framework/ui/BitmapDrawing.h"

namespace framework::ui {

MeterDisplay::~MeterDisplay() {
  if (auto* widget = qobject_cast<MeterDisplayWidget*>(window.data());
      widget && widget->record_ == this)
    widget->record_ = nullptr;
}

void MeterDisplay::Attach(QWidget* newWindow) {
  if (auto* old = qobject_cast<MeterDisplayWidget*>(window.data());
      old && old != newWindow && old->record_ == this)
    old->record_ = nullptr;
  window = newWindow;
  if (!newWindow) return;
  if (auto* widget = qobject_cast<MeterDisplayWidget*>(newWindow)) widget->record_ = this;
  left = top = 1;
  width = newWindow->width() - 2;
  height = newWindow->height() - 2;
  range = steps = width;
}

void MeterDisplay::SetPosition(int newValue) {
  if (!window) return;
  value = newValue;
  // A meter not yet laid out, or too narrow to have an inside, has nothing
  // to show; a zero range has no meaning.
  if (range <= 0 || steps <= 0 || width <= 0) return;
  // 64 bits: value x steps overflows int for large ranges.
  const int64_t rounded = (int64_t(newValue) * steps + range / 2) / range;
  const int newStep = int(std::clamp<int64_t>(rounded, 0, steps));
  if (newStep == step) return;
  const int x = int((int64_t(newStep) * width + steps / 2) / steps);
  const int from = std::min(x, drawnX), to = std::max(x, drawnX);
  step = newStep;
  drawnX = x;
  // Synchronous, so the bar moves even while the caller keeps working.
  if (to > from) window->repaint(left + from, top, to - from, height);
}

void MeterDisplay::Paint(QPainter& painter) const {
  // The sunken frame one pixel round the inside, drawn as line segments
  // that leave the bottom-left corner black and the top-right one white.
  painter.fillRect(left - 1, top, 1, height + 1, Qt::black);
  painter.fillRect(left - 1, top - 1, width + 1, 1, Qt::black);
  painter.fillRect(left + width, top - 1, 1, height + 1, Qt::white);
  painter.fillRect(left, top + height, width + 1, 1, Qt::white);
  if (width <= 0 || height <= 0) return;
  const int end = std::clamp(drawnX, 0, width);
  // The brushes first, so that a picture smaller than the meter leaves no
  // stale pixels beside it.
  if (end > 0) {
    painter.fillRect(left, top, end, height, filledBrush);
    if (filledBitmap) DrawPart(*filledBitmap, painter, left, top, end, height, 0, 0);
  }
  if (end < width) {
    painter.fillRect(left + end, top, width - end, height, emptyBrush);
    if (emptyBitmap) DrawPart(*emptyBitmap, painter, left + end, top, width - end, height, end, 0);
  }
}

MeterDisplayWidget::MeterDisplayWidget(QWidget* parent) : QWidget(parent) {
  // Every pixel is painted, so nothing need be erased first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

MeterDisplayWidget::~MeterDisplayWidget() {
  if (record_) record_->window = nullptr;
}

void MeterDisplayWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (record_)
    record_->Paint(painter);
  else
    painter.fillRect(rect(), Qt::black);
}

void MeterDisplayWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (record_) record_->Attach(this);
}

}  // namespace framework::ui
