/*
 * Draws two icons with vector strokes, so that no image files are needed. Each icon function
 * passes its drawing to one helper, which replays it at several pixel sizes and collects the
 * results in a QIcon. Shapes are painted back to front, and later ones cover earlier ones.
 */
#include "app/shell/ToolBarIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace app::shell {
namespace {

constexpr int kSizes[] = {16, 22, 24, 32, 48};
const QColor kInk(60, 60, 70);
const QColor kPaper(255, 255, 255);

// Draws at each size on a 16 x 16 grid of units.
QIcon DrawnIcon(const std::function<void(QPainter&)>& draw) {
  QIcon icon;
  for (const int size : kSizes) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The drawing keeps its 16-unit coordinates at each size; at 24 pixels one unit is 1.5 pixels.
    painter.scale(size / 16.0, size / 16.0);
    draw(painter);
    // Painting must have ended before the icon takes the pixmap.
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

// A sheet of paper with its top right corner folded, and lines of text.
void Sheet(QPainter& painter, const QRectF& sheet) {
  const double fold = 3;
  QPainterPath outline;
  outline.moveTo(sheet.topLeft());
  outline.lineTo(sheet.right() - fold, sheet.top());
  outline.lineTo(sheet.right(), sheet.top() + fold);
  outline.lineTo(sheet.bottomRight());
  outline.lineTo(sheet.bottomLeft());
  outline.closeSubpath();
  painter.setPen(QPen(kInk, 1));
  painter.setBrush(kPaper);
  painter.drawPath(outline);
  painter.drawLine(QPointF(sheet.right() - fold, sheet.top()),
                   QPointF(sheet.right() - fold, sheet.top() + fold));
  painter.drawLine(QPointF(sheet.right() - fold, sheet.top() + fold),
                   QPointF(sheet.right(), sheet.top() + fold));
  painter.setPen(QPen(QColor(70, 110, 190), 1));
  // Stops short of the bottom edge: a sheet from 0.5 to 11.5 gets lines at 4.5, 6.5 and 8.5.
  for (double y = sheet.top() + 4; y < sheet.bottom() - 1; y += 2)
    painter.drawLine(QPointF(sheet.left() + 2, y), QPointF(sheet.right() - 2, y));
}

}  // namespace

QIcon CopyIcon() {
  return DrawnIcon([](QPainter& painter) {
    Sheet(painter, QRectF(1.5, 0.5, 9, 11));
    // Drawn second, so its paper hides part of the first sheet. With half the pen's width it
    // reaches 15 across and 16 down, just inside the grid.
    Sheet(painter, QRectF(5.5, 4.5, 9, 11));
  });
}

QIcon PrintIcon() {
  return DrawnIcon([](QPainter& painter) {
    // The sheet going in at the back.
    painter.setPen(QPen(kInk, 1));
    painter.setBrush(kPaper);
    painter.drawRect(QRectF(4.5, 0.5, 7, 6));
    // The printer.
    painter.setBrush(QColor(170, 175, 185));
    // Covers the lower end of the back sheet, which runs to 6.5 while the printer starts at 5.5.
    painter.drawRoundedRect(QRectF(0.5, 5.5, 15, 7), 1.5, 1.5);
    painter.setBrush(QColor(80, 200, 90));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(12, 7, 2, 2));
    // The printed sheet coming out at the front.
    painter.setPen(QPen(kInk, 1));
    painter.setBrush(kPaper);
    painter.drawRect(QRectF(3.5, 10.5, 9, 5));
    painter.setPen(QPen(QColor(70, 110, 190), 1));
    painter.drawLine(QPointF(5, 13), QPointF(11, 13));
  });
}

}  // namespace app::shell
