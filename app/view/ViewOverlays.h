// What a view draws over its picture: the labelled coordinate grid, the
// outlines of the regions other documents show, the crosshairs at Julia
// seeds. Plane points become view pixels through the drawing view's own
// location: the grid pixel scaled by the display bitmap's size over the
// grid's size.
#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>
#include <optional>
#include <vector>

#include "engine/FixedNumber.h"
#include "engine/FractalLocation.h"

class QPainter;

namespace app::view {

// The display bitmap's size (W x H) against the grid's.
struct ViewGeometry {
  int width = 0, height = 0;
  int gridWidth = 0, gridHeight = 0;
};

// One line of the coordinate grid. Lines reach 2500 pixels beyond the
// picture on both sides, so that a move drag can shift them.
struct GridLine {
  QPoint start, end;
  QPoint labelPosition;
  QString label;     // shortened
  QString fullText;  // the tool tip
};

// The grid lines for the location as the view shows it; empty unless the
// picture is larger than 1 x 1.
std::vector<GridLine> BuildGridLines(const engine::FractalLocation& location,
                                     const ViewGeometry& view);
// The spacing of the grid lines for a distance D of 110 view pixels: the
// largest 1, 2 or 5 x 10^k not above D, at most 500000; 0 when D is 0.
// Computed at D's word count.
engine::FixedNumber GridSpacing(const engine::FixedNumber& distance);
// The bit count the labels are formatted with: the first of precisionBits,
// precisionBits - 1, ..., precisionBits - 5 at which the spacing's text ends in
// its one significant digit, else precisionBits - 6.
int GridLabelDigits(const engine::FixedNumber& spacing, int precisionBits);
// The label of a grid value with that many fraction digits: the full text,
// and when it is longer than 10 characters a short one (first 5, "...",
// last 3).
struct GridLabel {
  QString label, fullText;
};
GridLabel FormatGridLabel(const engine::FixedNumber& value, int digits);
// The first multiple of the spacing, near the value's rounding to digits - 4
// fraction digits, at or above the value.
engine::FixedNumber RoundGridValue(const engine::FixedNumber& value,
                                   const engine::FixedNumber& spacing, int digits);

// The labels' font: the narrow family where one is installed, else the
// default sans family, at the largest pixel size whose line is at most 15
// pixels high.
QFont GridLabelFont();
// Draws the lines and labels shifted by offset; the narrow label font only
// when narrowFont (the caller passes false while Shift is down).
void DrawGridLines(QPainter& dc, const std::vector<GridLine>& lines, QPoint offset,
                   bool narrowFont);
// The tool tip of the first labelled line whose 50 x 15 box at its label
// position holds the point: the box and the full text.
struct GridToolTip {
  QRect box;
  QString text;
};
std::optional<GridToolTip> GridToolTipAt(const std::vector<GridLine>& lines, QPoint point);

// The view pixel of a plane point.
QPoint PlaneToView(const engine::FractalLocation& location, const ViewGeometry& view,
                   const engine::FixedNumber& x, const engine::FixedNumber& y);

// The closed outline through four corners, each moved outward by k x 1.55
// pixels along its diagonal.
void DrawRotatedRect(QPainter& dc, const QPoint corners[4], int k);
// The outline of the region `other` shows, drawn on a view showing
// `location`: white outside when active, else grey, red inside.
void DrawLocationOutline(QPainter& dc, const engine::FractalLocation& location,
                         const ViewGeometry& view, const engine::FractalLocation& other,
                         bool active);
// The crosshair at a Julia seed, and the 21 x 21 area it covers.
void DrawJuliaSeedMarker(QPainter& dc, const engine::FractalLocation& location,
                         const ViewGeometry& view, const engine::FixedNumber& seedX,
                         const engine::FixedNumber& seedY, bool active);
QRect JuliaSeedMarkerRect(const engine::FractalLocation& location, const ViewGeometry& view,
                          const engine::FixedNumber& seedX, const engine::FixedNumber& seedY);

}  // namespace app::view
