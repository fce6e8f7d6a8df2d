#include "app/view/ViewLogic.h"

#include <QtGlobal>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace app::view {

namespace {

// Below this a zoom is too small to be worth a recalculation.
constexpr double kNegligiblePower = 0.0001;

// The limits shared by every zoom; factor is the factor asked for (0 when
// there is none, so 2^power is used).
ZoomPlan PlanPower(double power, double factor, double zoomCount, double maxZoomCount) {
  ZoomPlan plan;
  if (std::isnan(power)) return plan;
  const double asked = power;
  bool clipped = false;
  if (power > 0 && zoomCount + power >= maxZoomCount) {
    if (zoomCount >= maxZoomCount) {
      plan.showLimitMessage = true;
      plan.messageFirst = true;
      return plan;
    }
    power = maxZoomCount - zoomCount;
    clipped = true;
    plan.showLimitMessage = true;
  }
  // The floor only holds zooms out back: a document that lies below it (an
  // opened file or the player's hand-over can put it there) must still be
  // able to zoom in.
  if (power < 0 && zoomCount + power <= kMinZoomCount) {
    if (zoomCount <= kMinZoomCount) return plan;
    power = kMinZoomCount - zoomCount;
    clipped = true;
  }
  if (power > -kNegligiblePower && power < kNegligiblePower) return plan;
  plan.change = true;
  plan.power = power;
  // A zoom that lands on a limit exactly keeps its own factor, so that a
  // zoom by 2 still counts as one.
  plan.factor = (factor > 0 && !(clipped && power != asked)) ? factor : std::exp2(power);
  return plan;
}

}  // namespace

ZoomPlan PlanZoom(double factor, double zoomCount, double maxZoomCount) {
  return PlanPower(std::log(factor) / std::log(2.0), factor, zoomCount, maxZoomCount);
}

ZoomPlan PlanZoomCountChange(double power, double zoomCount, double maxZoomCount) {
  return PlanPower(power, 0.0, zoomCount, maxZoomCount);
}

namespace {

// coordinate with the parity of axis (negative: no symmetry), stepping back
// where stepping on would leave 0..size-1.
int AlignAxis(int coordinate, int axis, int size) {
  if (axis < 0) return coordinate;
  if (((static_cast<std::int64_t>(coordinate) - axis) & 1) == 0) return coordinate;
  if (coordinate + 1 <= size - 1) return coordinate + 1;
  if (coordinate - 1 >= 0) return coordinate - 1;
  return coordinate;
}

}  // namespace

QPoint AlignToSymmetry(QPoint source, int symmetryRow, int symmetryColumn, int width, int height) {
  return {AlignAxis(source.x(), symmetryColumn, width), AlignAxis(source.y(), symmetryRow, height)};
}

WheelStep AddWheelDelta(int remainder, int delta) {
  constexpr int kUnitsPerDoubling = 120;
  // Wide enough that no delta Qt can deliver overflows the sum.
  const std::int64_t sum = static_cast<std::int64_t>(remainder) + delta;
  const auto doublings = static_cast<int>(sum / kUnitsPerDoubling);
  return {std::ldexp(1.0, doublings), static_cast<int>(sum % kUnitsPerDoubling)};
}

DoubleClickZoom DoubleClickAction(int value) {
  if (value >= 0 && value <= 3) return {true, false, value + 2.0};
  if (value >= 4 && value <= 7) return {true, true, 1.0 / (value - 2)};
  return {};
}

std::optional<QPoint> KeyboardMove(int key, bool keypad, int count, bool shift, bool ctrl) {
  if (count <= 0) return std::nullopt;
  struct KeyMove {
    int key;
    int keypadDigit;
    int dx, dy;
  };
  static constexpr KeyMove kMoves[] = {
      {Qt::Key_Left, Qt::Key_4, 1, 0}, {Qt::Key_Right, Qt::Key_6, -1, 0},
      {Qt::Key_Up, Qt::Key_8, 0, 1},   {Qt::Key_Down, Qt::Key_2, 0, -1},
      {Qt::Key_Home, Qt::Key_7, 1, 1}, {Qt::Key_PageUp, Qt::Key_9, -1, 1},
      {Qt::Key_End, Qt::Key_1, 1, -1}, {Qt::Key_PageDown, Qt::Key_3, -1, -1},
  };
  int scale = 1;
  if (shift) scale *= 2;
  if (ctrl) scale *= 4;
  // A held key repeats a bounded number of times; clamp so the pixels fit.
  const int pixels = qMin(count, std::numeric_limits<int>::max() / 8) * scale;
  for (const auto& move : kMoves) {
    if (key == move.key || (keypad && key == move.keypadDigit))
      return QPoint(move.dx * pixels, move.dy * pixels);
  }
  return std::nullopt;
}

double DragZoomPower(int pressY, int y, double zoomCount, double maxZoomCount) {
  double power = (static_cast<double>(pressY) - y) / 80.0;
  if (power < 0) {
    if (zoomCount + power < kMinZoomCount) power = kMinZoomCount - zoomCount;
    if (power > 0) power = 0;
  } else {
    if (zoomCount + power > maxZoomCount) power = maxZoomCount - zoomCount;
    if (power < 0) power = 0;
  }
  return power;
}

double SnapRotation(double radians) {
  using std::numbers::pi;
  const double steps = (radians + 2 * pi + pi / 8) / (pi / 4);
  // An angle beyond any int of eighth turns has no snap worth showing.
  if (!(std::fabs(steps) < static_cast<double>(std::numeric_limits<int>::max()))) return radians;
  return static_cast<int>(steps) * (pi / 4) - 2 * pi;
}

double ValidFraction(int width, int height, int dx, int dy) {
  if (width <= 0 || height <= 0) return 0.0;
  const double fx = (width - std::fabs(static_cast<double>(dx))) / width;
  const double fy = (height - std::fabs(static_cast<double>(dy))) / height;
  if (fx < 0 || fy < 0) return 0.0;
  return fx * fy;
}

CalcPath TraceCalcPath(QPoint start, int width, int height,
                       const std::function<std::optional<QPoint>(int)>& step) {
  constexpr int kMaxPoints = 1000;
  constexpr int kLastCheckpoint = 999;
  CalcPath path;
  path.points.reserve(kMaxPoints);
  path.points.push_back(start);
  int left = start.x(), right = start.x(), top = start.y(), bottom = start.y();
  int checkpoint = 2;
  int countAtCycle = 0;
  while (static_cast<int>(path.points.size()) < kMaxPoints) {
    const auto next = step(static_cast<int>(path.points.size()));
    if (!next) break;
    left = qMin(left, next->x());
    right = qMax(right, next->x());
    top = qMin(top, next->y());
    bottom = qMax(bottom, next->y());
    path.points.push_back(*next);
    const int count = static_cast<int>(path.points.size());
    if (count != checkpoint) continue;
    // An orbit that has settled repeats a pixel; looking only at the
    // checkpoints keeps the search linear in the path's length overall.
    for (int j = count - 2; j >= 0; --j) {
      if (path.points[j] != path.points[count - 1]) continue;
      const int length = count - j - 1;
      if (path.cycleLength == 0 || length < path.cycleLength) {
        path.cycleLength = length;
        countAtCycle = count;
      }
      break;
    }
    checkpoint = qMin(checkpoint * 2, kLastCheckpoint);
  }
  if (path.cycleLength > 0) path.points.resize(countAtCycle);
  // Clamped by hand: an orbit pixel far outside would overflow QRect's width.
  left = qMax(left, 0);
  top = qMax(top, 0);
  right = qMin(right, width - 1);
  bottom = qMin(bottom, height - 1);
  if (left <= right && top <= bottom) path.dirty = QRect(QPoint(left, top), QPoint(right, bottom));
  return path;
}

}  // namespace app::view
