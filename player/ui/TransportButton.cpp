/*
 * Paints a transport button and its glyph with plain QPainter calls. paintEvent works from the
 * outside in: face, outline, two bevel rings, then the picture, which DrawTransportPicture fits
 * into whatever rectangle it gets. Two states feed the painting: Qt's own pressed state and
 * heldDown_, which SetHeldDown changes from outside.
 */
#include "player/ui/TransportButton.h"

#include <QPainter>
#include <QPainterPath>

namespace player::ui {

namespace {

constexpr QColor kFace(192, 192, 192);
constexpr QColor kHighlight(255, 255, 255);
constexpr QColor kShadow(128, 128, 128);
constexpr QColor kEnabledPicture(16, 24, 64);
constexpr QColor kDisabledPicture(150, 150, 150);

// One ring on the pixel rectangle r: top and left in one colour, bottom and
// right in the other.
void Ring(QPainter& painter, const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
  // Both ends of each line are painted, so the second colour, drawn later, wins the top right and
  // bottom left corners. Swapping the two halves would move those pixels to the other colour.
  painter.setPen(topLeft);
  painter.drawLine(r.left(), r.top(), r.right(), r.top());
  painter.drawLine(r.left(), r.top(), r.left(), r.bottom());
  painter.setPen(bottomRight);
  painter.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
  painter.drawLine(r.right(), r.top(), r.right(), r.bottom());
}

}  // namespace

TransportButton::TransportButton(Picture picture, const QString& text, QWidget* parent)
    : QAbstractButton(parent), picture_(picture) {
  setText(text);
  setFocusPolicy(Qt::StrongFocus);
}

void TransportButton::SetHeldDown(bool held) {
  // Repeating the current state costs no repaint.
  if (held == heldDown_) return;
  heldDown_ = held;
  update();
}

void TransportButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect all = rect();
  painter.fillRect(all, kFace);
  // The frame lies one pixel inside the item's rectangle.
  QRect r = all.adjusted(1, 1, -2, -2);
  // Too little room for the outline and rings, so only the face is painted.
  if (r.width() < 4 || r.height() < 4) return;
  painter.setPen(Qt::black);
  painter.drawLine(r.left() + 1, r.top(), r.right() - 1, r.top());
  painter.drawLine(r.left() + 1, r.bottom(), r.right() - 1, r.bottom());
  painter.drawLine(r.left(), r.top() + 1, r.left(), r.bottom() - 1);
  painter.drawLine(r.right(), r.top() + 1, r.right(), r.bottom() - 1);
  // Either state swaps the bevel, but only a real press shifts the picture.
  const bool pressed = isDown();
  const bool down = pressed || heldDown_;
  const QColor light = down ? kShadow : kHighlight;
  const QColor dark = down ? kHighlight : kShadow;
  const QRect outer = r.adjusted(1, 1, -1, -1);
  if (hasFocus()) {
    Ring(painter, outer, Qt::black, Qt::black);
  } else {
    Ring(painter, outer, light, dark);
  }
  Ring(painter, outer.adjusted(1, 1, -1, -1), light, dark);

  // A button of 36 by 24 leaves the picture 29 by 17.
  QRectF picture = QRectF(all).adjusted(3, 3, -4, -4);
  if (pressed) picture.translate(1, 1);
  // Switched on only now, so the one-pixel lines of the frame stay sharp.
  painter.setRenderHint(QPainter::Antialiasing);
  DrawTransportPicture(painter, picture, picture_, isEnabled());
}

void DrawTransportPicture(QPainter& painter, const QRectF& rect, TransportButton::Picture picture,
                          bool enabled) {
  // The glyph keeps its proportions in the middle of the rectangle.
  const double size = std::min(rect.width(), rect.height()) * 0.6;
  const QPointF c = rect.center();
  const double h = size / 2;
  // The shapes are filled without an outline. The painter's pen and brush are not restored, so a
  // caller that goes on drawing must set its own.
  painter.setPen(Qt::NoPen);
  painter.setBrush(enabled ? kEnabledPicture : kDisabledPicture);
  // The tip points left when tipX is less than baseX, otherwise right.
  auto triangle = [&](double tipX, double baseX) {
    QPainterPath path;
    path.moveTo(tipX, c.y());
    path.lineTo(baseX, c.y() - h);
    path.lineTo(baseX, c.y() + h);
    path.closeSubpath();
    painter.drawPath(path);
  };
  // A fifth of the glyph, but at least 2 pixels: a size of 10.2 gives 2.04, a size of 5 gives 2.
  const double bar = std::max(2.0, size / 5);
  switch (picture) {
    case TransportButton::Picture::kFirst:
      painter.drawRect(QRectF(c.x() - h, c.y() - h, bar, size));
      // The tip touches the bar's inner edge, so bar and triangle together fill the glyph's full
      // width; kLast mirrors this.
      triangle(c.x() - h + bar, c.x() + h);
      break;
    case TransportButton::Picture::kBackward:
      triangle(c.x() - h, c.x() + h * 0.7);
      break;
    case TransportButton::Picture::kStop:
      painter.drawRect(QRectF(c.x() - h * 0.8, c.y() - h * 0.8, h * 1.6, h * 1.6));
      break;
    case TransportButton::Picture::kForward:
      triangle(c.x() + h, c.x() - h * 0.7);
      break;
    case TransportButton::Picture::kLast:
      triangle(c.x() + h - bar, c.x() - h);
      painter.drawRect(QRectF(c.x() + h - bar, c.y() - h, bar, size));
      break;
  }
}

}  // namespace player::ui
