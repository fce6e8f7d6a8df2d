#include "app/view/ViewOverlays.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "engine/FixedArithmetic.h"
#include "fixmath/WordArrayPrimitives.h"

namespace app::view {

using engine::FixedNumber;
using engine::fixedarithmetic::WithCount;
using engine::fixedarithmetic::WrappingTimesWord;

namespace {

// How far grid lines reach beyond the picture, so that a move drag can
// shift them without uncovering their ends.
constexpr int kGridOverhang = 2500;
// The reference distance of the spacing, in view pixels.
constexpr int kSpacingPixels = 110;
constexpr int kToolTipWidth = 50;
constexpr int kToolTipHeight = 15;
constexpr int kLabelFontHeight = 15;
constexpr int kSeedArm = 10;

const QColor kGrey(192, 192, 192);
const QColor kWhite(255, 255, 255);
const QColor kRed(255, 0, 0);

// Width 0: one device pixel whatever the painter's scale.
QPen CosmeticPen(const QColor& colour) {
  QPen pen(colour);
  pen.setWidth(0);
  return pen;
}

FixedNumber FromText(const char* text, int count) {
  FixedNumber result;
  result.count = count;
  result.Parse(text);
  return result;
}

// The word division reads its source as unsigned: a negative number goes
// through its magnitude, so the quotient truncates toward zero.
void DivideByWord(FixedNumber& number, fixmath::Word divisor) {
  const bool negative = number.Sign() < 0;
  if (negative) fixmath::FixedNegateInPlace(number.Value(), number.count);
  fixmath::FixedDivideByWord(number.Value(), number.Value(), divisor, number.count);
  if (negative) fixmath::FixedNegateInPlace(number.Value(), number.count);
}

// a > b, from the sign of b - a.
bool Exceeds(const FixedNumber& a, const FixedNumber& b) {
  FixedNumber difference = WithCount(b, a.count);
  fixmath::FixedSubtractInPlace(a.Value(), difference.Value(), a.count);
  return difference.Sign() < 0;
}

// |(dx, dy)| without losing the small differences of a deep location: both
// are scaled by one power of two until the larger lies between 1/2 and 1,
// and the root is scaled back.
FixedNumber Distance(FixedNumber dx, FixedNumber dy) {
  const int shift = std::min(dx.LeadingBits(), dy.LeadingBits());
  dx.ShiftLeft(shift);
  dy.ShiftLeft(shift);
  engine::FixedPair pair;
  pair.x.CopyFrom(dx);
  pair.y.CopyFrom(dy);
  FixedNumber squares = pair.SumOfSquares();
  FixedNumber root;
  root.count = squares.count;
  FixedNumber::SquareRoot(root, squares);
  root.ShiftLeft(-shift);
  return root;
}

int WorkingWords(int precisionBits) {
  return std::min(FixedNumber::kMaxWords, (std::max(precisionBits - 146, 0) + 59) / 60 + 4);
}

}  // namespace

QFont GridLabelFont() {
  static const QFont font = [] {
    QFont result = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    for (const char* family : {"Arial Narrow", "Liberation Sans Narrow"}) {
      if (QFontDatabase::hasFamily(family)) {
        result.setFamily(family);
        break;
      }
    }
    int size = kLabelFontHeight;
    result.setPixelSize(size);
    while (size > 8 && QFontMetrics(result).height() > kLabelFontHeight) {
      result.setPixelSize(--size);
    }
    return result;
  }();
  return font;
}

FixedNumber GridSpacing(const FixedNumber& distance) {
  const int count = distance.count;
  FixedNumber u = FromText("1000000", count);
  if (Exceeds(FromText("1", count), distance)) {
    const FixedNumber scaled = WrappingTimesWord(distance, 1000000000);
    // Each division loses the remainder, so a zero distance ends at zero.
    while (Exceeds(u, scaled)) DivideByWord(u, 1000000000);
  }
  const FixedNumber tenfold = WrappingTimesWord(distance, 10);
  while (Exceeds(u, tenfold)) DivideByWord(u, 10);
  if (!Exceeds(u, WrappingTimesWord(distance, 2))) {
    DivideByWord(u, 2);
  } else if (!Exceeds(u, WrappingTimesWord(distance, 5))) {
    DivideByWord(u, 5);
  } else {
    DivideByWord(u, 10);
  }
  return u;
}

int GridLabelDigits(const FixedNumber& spacing, int precisionBits) {
  for (int e = 0; e >= -5; --e) {
    const std::string text = spacing.Format(precisionBits + e, false);
    const char last = text.empty() ? '\0' : text.back();
    if (last == '1' || last == '2' || last == '5') return precisionBits + e;
  }
  return precisionBits - 6;
}

GridLabel FormatGridLabel(const FixedNumber& value, int digits) {
  const QString full = QString::fromStdString(value.Format(digits, false));
  GridLabel label;
  label.fullText = full;
  label.label = full.size() > 10 ? full.left(5) + "..." + full.right(3) : full;
  return label;
}

FixedNumber RoundGridValue(const FixedNumber& value, const FixedNumber& spacing, int digits) {
  FixedNumber start;
  start.count = value.count;
  const bool coarse = Exceeds(WrappingTimesWord(spacing, 10), FromText("1", value.count));
  if (coarse) {
    // Counting up or down from 0 one spacing at a time ends on the same
    // multiple as this (fixed-point sums are exact); the jump only saves the
    // steps far from the origin.
    start.SetZero();
    const double steps = std::trunc(value.ToDouble() / spacing.ToDouble());
    if (std::isfinite(steps) && std::fabs(steps) < 2e9) {
      start.CopyFrom(WithCount(spacing, value.count));
      start.MultiplyInt(int(steps));
    }
  } else {
    start.Parse(value.Format(digits - 4, false));
  }
  // Without a positive spacing the steps below would never end.
  if (spacing.Sign() <= 0) return start;
  const FixedNumber step = WithCount(spacing, value.count);
  while (value.IsLess(start)) start.Subtract(step);
  while (start.IsLess(value)) start.Add(step);
  return start;
}

std::vector<GridLine> BuildGridLines(const engine::FractalLocation& location,
                                     const ViewGeometry& view) {
  std::vector<GridLine> lines;
  if (view.width <= 1 || view.height <= 1 || view.gridWidth <= 0 || view.gridHeight <= 0) {
    return lines;
  }
  const int words = WorkingWords(location.precisionBits);
  FixedNumber x0, y0, x1, y1, x2, y2;
  location.PixelToComplex(0, 0, x0, y0);
  location.PixelToComplex(view.gridWidth, view.gridHeight, x1, y1);
  location.PixelToComplex(int(double(view.gridWidth) / view.width * kSpacingPixels),
                          int(double(view.gridHeight) / view.height * -kSpacingPixels), x2, y2);
  for (FixedNumber* number : {&x0, &y0, &x1, &y1, &x2, &y2}) number->count = words;

  FixedNumber dx = x2, dy = y2;
  dx.Subtract(x0);
  dy.Subtract(y0);
  const FixedNumber spacing = GridSpacing(Distance(dx, dy));
  // A picture narrower than the working precision has no spacing to step by.
  if (spacing.Sign() <= 0) return lines;
  const int digits = GridLabelDigits(spacing, location.precisionBits);

  FixedNumber zero;
  zero.count = words;
  zero.SetZero();

  // A label stands right of and below its line. One that would run off the
  // picture there stands on the other side, where it can be read whole; a
  // label that has no room there either (it would cover the one before) is
  // left out rather than shown cut or overlaid.
  const QFontMetrics metrics(GridLabelFont());
  int labelsEnd = std::numeric_limits<int>::min();
  for (FixedNumber v = RoundGridValue(x0, spacing, digits); v.IsLess(x1); v.Add(spacing)) {
    const int x = PlaneToView(location, view, v, zero).x();
    GridLabel text = FormatGridLabel(v, digits);
    const int width = metrics.horizontalAdvance(text.label);
    int labelX = x + 4;
    if (labelX + width > view.width) {
      labelX = x - 4 - width;
      if (labelX < std::max(labelsEnd + 4, 0)) text.label.clear();
    }
    if (!text.label.isEmpty()) labelsEnd = labelX + width;
    lines.push_back({QPoint(x, -kGridOverhang), QPoint(x, view.height + kGridOverhang),
                     QPoint(labelX, 3), text.label, text.fullText});
  }
  for (FixedNumber v = RoundGridValue(y1, spacing, digits); v.IsLess(y0); v.Add(spacing)) {
    const int y = PlaneToView(location, view, zero, v).y();
    const GridLabel text = FormatGridLabel(v, digits);
    const int labelY = y + 4 + metrics.height() <= view.height ? y + 4 : y - 4 - metrics.height();
    lines.push_back({QPoint(-kGridOverhang, y), QPoint(view.width + kGridOverhang, y),
                     QPoint(3, labelY), text.label, text.fullText});
  }
  return lines;
}

void DrawGridLines(QPainter& dc, const std::vector<GridLine>& lines, QPoint offset,
                   bool narrowFont) {
  dc.save();
  dc.setRenderHint(QPainter::Antialiasing, false);
  dc.setPen(CosmeticPen(kWhite));
  dc.setBackgroundMode(Qt::TransparentMode);
  if (narrowFont) dc.setFont(GridLabelFont());
  // Labels stand below and right of their position, as text cells do.
  const int ascent = dc.fontMetrics().ascent();
  for (const GridLine& line : lines) {
    dc.drawLine(line.start + offset, line.end + offset);
    if (!line.label.isEmpty()) {
      const QPoint at = line.labelPosition + offset;
      dc.drawText(QPoint(at.x(), at.y() + ascent), line.label);
    }
  }
  dc.restore();
}

std::optional<GridToolTip> GridToolTipAt(const std::vector<GridLine>& lines, QPoint point) {
  for (const GridLine& line : lines) {
    if (line.label.isEmpty()) continue;
    const QRect box(line.labelPosition, QSize(kToolTipWidth, kToolTipHeight));
    if (box.contains(point)) return GridToolTip{box, line.fullText};
  }
  return std::nullopt;
}

QPoint PlaneToView(const engine::FractalLocation& location, const ViewGeometry& view,
                   const FixedNumber& x, const FixedNumber& y) {
  int column = 0, row = 0;
  location.ComplexToPixel(x, y, column, row);
  if (view.gridWidth <= 0 || view.gridHeight <= 0) return QPoint(column, row);
  return QPoint(int(std::int64_t(view.width) * column / view.gridWidth),
                int(std::int64_t(view.height) * row / view.gridHeight));
}

void DrawRotatedRect(QPainter& dc, const QPoint corners[4], int k) {
  constexpr double kHalfRoot2 = 0.70710678118655;
  QPoint moved[5];
  for (int i = 0; i < 4; ++i) {
    const QPoint v = corners[i] - corners[(i + 3) % 4];
    const double f = kHalfRoot2 * (v.x() + v.y());
    const double e = kHalfRoot2 * (v.y() - v.x());
    const double length = std::hypot(f, e);
    moved[i] = corners[i];
    // Two corners on one pixel give no direction to move in.
    if (length > 0) {
      moved[i] += QPoint(int(f * 1.55 * k / length), int(e * 1.55 * k / length));
    }
  }
  moved[4] = moved[0];
  dc.drawPolyline(moved, 5);
}

void DrawLocationOutline(QPainter& dc, const engine::FractalLocation& location,
                         const ViewGeometry& view, const engine::FractalLocation& other,
                         bool active) {
  QPoint p0 = PlaneToView(location, view, other.upperLeftX, other.upperLeftY);
  QPoint p1 = PlaneToView(location, view, other.upperRightX, other.upperRightY);
  QPoint p2 = PlaneToView(location, view, other.bottomRightX, other.bottomRightY);
  if (std::abs(p2.x() - p0.x()) + std::abs(p2.y() - p0.y()) < 7) {
    const QPoint middle((p0.x() + p2.x()) / 2, (p0.y() + p2.y()) / 2);
    p0 = middle + QPoint(-2, -2);
    p1 = middle + QPoint(2, -2);
    p2 = middle + QPoint(2, 2);
  }
  const QPoint corners[4] = {p0, p1, p2, p2 + p0 - p1};
  dc.save();
  dc.setRenderHint(QPainter::Antialiasing, false);
  dc.setPen(CosmeticPen(active ? kWhite : kGrey));
  DrawRotatedRect(dc, corners, 0);
  DrawRotatedRect(dc, corners, 3);
  dc.setPen(CosmeticPen(kRed));
  DrawRotatedRect(dc, corners, 2);
  DrawRotatedRect(dc, corners, 1);
  dc.restore();
}

void DrawJuliaSeedMarker(QPainter& dc, const engine::FractalLocation& location,
                         const ViewGeometry& view, const FixedNumber& seedX,
                         const FixedNumber& seedY, bool active) {
  const QPoint centre = PlaneToView(location, view, seedX, seedY);
  const int x = centre.x(), y = centre.y();
  dc.save();
  dc.setRenderHint(QPainter::Antialiasing, false);
  const QPen outer = CosmeticPen(active ? kWhite : kGrey), inner = CosmeticPen(kRed);
  const struct {
    int offset;
    const QPen* pen;
  } strokes[] = {{-1, &outer}, {2, &outer}, {1, &inner}, {0, &inner}};
  // The arms end one pixel short of x + 11 and y + 11: those are the
  // exclusive edges of the marker's area, which is all that is repainted
  // when the marker moves.
  for (const auto& stroke : strokes) {
    dc.setPen(*stroke.pen);
    dc.drawLine(x - kSeedArm, y + stroke.offset, x + kSeedArm, y + stroke.offset);
    dc.drawLine(x + stroke.offset, y - kSeedArm, x + stroke.offset, y + kSeedArm);
  }
  dc.restore();
}

QRect JuliaSeedMarkerRect(const engine::FractalLocation& location, const ViewGeometry& view,
                          const FixedNumber& seedX, const FixedNumber& seedY) {
  const QPoint centre = PlaneToView(location, view, seedX, seedY);
  return QRect(centre.x() - kSeedArm, centre.y() - kSeedArm, 2 * kSeedArm + 1, 2 * kSeedArm + 1);
}

}  // namespace app::view
