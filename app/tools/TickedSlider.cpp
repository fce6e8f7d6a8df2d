/*
 * Draws a standard horizontal slider, then adds a short mark at its lower edge for each stored
 * value, placed where the handle's centre would rest.
 */
#include "app/tools/TickedSlider.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>
#include <utility>

namespace app::tools {

TickedSlider::TickedSlider(QWidget* parent, std::vector<int> ticks)
    : QSlider(Qt::Horizontal, parent), ticks_(std::move(ticks)) {}

void TickedSlider::SetTicks(std::vector<int> ticks) {
  ticks_ = std::move(ticks);
  update();
}

void TickedSlider::paintEvent(QPaintEvent* event) {
  QSlider::paintEvent(event);
  QStyleOptionSlider option;
  initStyleOption(&option);
  const QRect groove =
      style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
  const QRect handle =
      style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
  // The handle's centre travels the groove less one handle width. With a 200-pixel groove and a
  // 20-pixel handle, span is 180, and value 50 of 0 to 100 lands at 10 + 90 = 100.
  const int span = groove.width() - handle.width();
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  for (int tick : ticks_) {
    const int x = groove.left() + handle.width() / 2 +
                  QStyle::sliderPositionFromValue(minimum(), maximum(), tick, span);
    painter.drawLine(x, height() - 4, x, height() - 1);
  }
}

}  // namespace app::tools
