// The arithmetic of a curve editor control, apart from its widget: where a
// curve's points stand in the control's pixels, how pixel distances become
// positions and values, and which point the mouse picks. The control's plot
// is its client area inset by kCurvePlotInset pixels on every side.
#pragma once

#include "app/CurveEdit.h"

namespace app::tools {

inline constexpr int kCurvePlotInset = 4;

struct CurvePlot {
  int left = 0;
  int top = 0;
  int width = 0;   // W
  int height = 0;  // H

  // The plot of a client area of that size.
  static CurvePlot ForClient(int clientWidth, int clientHeight);
  // The mapping divides by W - 1 and H - 1: a plot narrower or lower than two
  // pixels shows nothing and takes no mouse input.
  bool Usable() const { return width >= 2 && height >= 2; }
  bool Contains(int px, int py) const {
    return px >= left && px < left + width && py >= top && py < top + height;
  }

  // Position 0..227 to its pixel column; value 0..255 to its pixel row (255
  // at the top).
  int PositionToPixel(int position) const;
  int ValueToPixel(int value) const;
  // A pixel distance as positions and as values, rounded, keeping its sign;
  // a downward distance is a positive count that lowers the value. Usable()
  // plots only.
  int Positions(int pixels) const;
  int Values(int pixels) const;
};

// The point nearest to the pixel (by squared distance, the lower index on a
// tie) at its effective position; -1 unless it lies closer than about 4
// pixels (squared distance below 18).
int HitTestCurve(const CurveEdit& curve, const CurvePlot& plot, int px, int py);

}  // namespace app::tools
