/*
 * Converts between curve units and pixels in integer arithmetic, rounding to nearest, and builds
 * the mouse's hit test on the same mapping that places the points.
 */
#include "app/tools/CurvePlot.h"

namespace app::tools {

namespace {

constexpr int kLastPosition = kCurvePositions - 1;
// Compared strictly: a point 4 and 1 pixels away (17) is hit, one 3 and 3 away (18) is not.
constexpr int kHitDistanceSquared = 18;

int Sign(int v) {
  return v < 0 ? -1 : 1;
}

int Magnitude(int v) {
  return v < 0 ? -v : v;
}

}  // namespace

CurvePlot CurvePlot::ForClient(int clientWidth, int clientHeight) {
  // A client smaller than both insets gives a negative size, which Usable() rejects.
  return {kCurvePlotInset, kCurvePlotInset, clientWidth - 2 * kCurvePlotInset,
          clientHeight - 2 * kCurvePlotInset};
}

int CurvePlot::PositionToPixel(int position) const {
  return left + (position * (width - 1) + kLastPosition / 2) / kLastPosition;
}

int CurvePlot::ValueToPixel(int value) const {
  return top + ((kMaxCurveValue - value) * (height - 1) + kMaxCurveValue / 2) / kMaxCurveValue;
}

int CurvePlot::Positions(int pixels) const {
  // Rounding the magnitude makes both directions match: at width 115, 1 and -1 pixels give 2 and
  // -2.
  return Sign(pixels) * ((Magnitude(pixels) * kLastPosition + width / 2) / (width - 1));
}

int CurvePlot::Values(int pixels) const {
  return Sign(pixels) * ((Magnitude(pixels) * kMaxCurveValue + height / 2) / (height - 1));
}

int HitTestCurve(const CurveEdit& curve, const CurvePlot& plot, int px, int py) {
  if (!plot.Usable()) return -1;
  int best = -1;
  long bestDistance = 0;
  for (int i = 0; i < curve.count; ++i) {
    const long ddx = plot.PositionToPixel(curve.EffectiveX(i)) - px;
    const long ddy = plot.ValueToPixel(curve.EffectiveY(i)) - py;
    const long distance = ddx * ddx + ddy * ddy;
    if (best < 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best >= 0 && bestDistance < kHitDistanceSquared ? best : -1;
}

}  // namespace app::tools
