// The arithmetic of a view's zooms, drags and keys, apart from any widget:
// what each trigger asks for, the accuracy limits a zoom is clipped to, the
// wheel's remainder, the snapped rotation and the calculation path's cycle.
#pragma once

#include <QPoint>
#include <QRect>
#include <functional>
#include <optional>
#include <vector>

#include "app/ZoomLimits.h"

namespace app::view {

// A zoom by factor (above 1 in) clipped to the limits: the zoom count stays
// at or below maxZoomCount when zooming in and at or above -12 when zooming
// out; a power within 0.0001 of 0 changes nothing. Without a change power
// is 0 and factor 1. A zoom in below -12 is not held back by the floor.
struct ZoomPlan {
  bool change = false;            // the location changes
  bool showLimitMessage = false;  // the accuracy message is shown
  bool messageFirst = false;      // ... at once, nothing having changed
  double power = 0.0;             // log2 of the factor used
  double factor = 1.0;            // the factor used (2^power when clipped)
};
ZoomPlan PlanZoom(double factor, double zoomCount, double maxZoomCount);
// The same limits for a change of the zoom count by power (no factor).
ZoomPlan PlanZoomCountChange(double power, double zoomCount, double maxZoomCount);

// A zoom out by exactly 0.5 takes the source pixel with the parity of the
// symmetry row and column (-1: none), moving back by one where moving on
// would leave the width x height picture.
QPoint AlignToSymmetry(QPoint source, int symmetryRow, int symmetryColumn, int width, int height);

// The wheel: the delta joins the remainder; every 120 units double (the
// division and remainder truncate toward zero). factor 1 means no zoom.
struct WheelStep {
  double factor;
  int remainder;
};
WheelStep AddWheelDelta(int remainder, int delta);

// A double-click's action value (0..8): zoom in by v + 2 about the clicked
// pixel (0..3), zoom out by 1 / (v - 2) about the centre (4..7), nothing (8).
struct DoubleClickZoom {
  bool zoom = false;
  bool aboutCentre = false;
  double factor = 1.0;
};
DoubleClickZoom DoubleClickAction(int value);

// The keyboard move of a key (Qt key code, keypad keys as their digits with
// keypadModifier) repeated n times, with Shift doubling and Ctrl
// quadrupling; nullopt for a key that does not move.
std::optional<QPoint> KeyboardMove(int key, bool keypad, int count, bool shift, bool ctrl);

// A scale drag from pressY to y: 80 pixels up per doubling, clipped to the
// limits.
double DragZoomPower(int pressY, int y, double zoomCount, double maxZoomCount);
// Shift snaps a rotation to a multiple of 45 degrees.
double SnapRotation(double radians);
// The fraction of the picture still valid after a move by (dx, dy).
double ValidFraction(int width, int height, int dx, int dy);

// The calculation path: the view pixels of an orbit, the first being the
// traced point, ending at the first escape, at 1000 points, or when step
// gives up. step maps the previous view pixel's orbit value to the next
// view pixel (nullopt: escaped).
struct CalcPath {
  std::vector<QPoint> points;
  int cycleLength = 0;  // 0: no cycle found
  QRect dirty;          // the pixels the path covers, within the picture
};
// step(i) returns the view pixel of the orbit's i-th iterate (i >= 1), or
// nullopt when the orbit escaped; it saturates pixels beyond int's range.
CalcPath TraceCalcPath(QPoint start, int width, int height,
                       const std::function<std::optional<QPoint>(int)>& step);

}  // namespace app::view
