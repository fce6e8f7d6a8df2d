/*
 * Checks the arithmetic behind zooming, moving and rotating a view and tracing an orbit on it,
 * using plain numbers, pixels and key codes instead of widgets or events. Zoom is counted in
 * powers of two, so multiplying the size by a factor f adds log2(f) to the zoom count. The tests
 * are independent of each other and mostly loop over a table, streaming the row's name or inputs
 * into the failure text. The two planning tests share one row type and one checker, while the path
 * tests feed a scripted orbit to the tracer and can also check which iterates it asked for.
 */
#include "app/view/ViewLogic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

using namespace app::view;

namespace app {
namespace {

constexpr double kMax = 31.0;  // a plug-in's maximum zoom count

// Rows with change false carry 0 for power and factor as mere filler, because ExpectPlan does not
// compare them.
struct PlanCase {
  const char* name;
  double asked;  // the factor, or the power for a zoom-count change
  double zoomCount;
  // messageFirst is expected only where the count is already at or past the maximum, so that
  // nothing can change. A zoom that is merely cut short expects the message without it.
  bool change, message, messageFirst;
  double power, factor;
};

void ExpectPlan(const ZoomPlan& plan, const PlanCase& c) {
  EXPECT_EQ(plan.change, c.change) << c.name;
  EXPECT_EQ(plan.showLimitMessage, c.message) << c.name;
  EXPECT_EQ(plan.messageFirst, c.messageFirst) << c.name;
  // A plan without a change promises nothing about its power and factor, so checking them would
  // tie the tests to meaningless values.
  if (!c.change) return;
  EXPECT_DOUBLE_EQ(plan.power, c.power) << c.name;
  EXPECT_DOUBLE_EQ(plan.factor, c.factor) << c.name;
  // Where the zoom ends: on a limit it must be the limit itself.
  if (c.message) {
    // Compared exactly, unlike the power above: 30.5 + 0.5 must give 31 itself, so that a
    // following zoom in finds the count at the maximum.
    EXPECT_EQ(c.zoomCount + plan.power, kMax) << c.name;
  }
}

TEST(ViewLogic, ZoomIsClippedToTheAccuracyLimitAndTheFloor) {
  const double log2of3 = std::log(3.0) / std::log(2.0);
  // From 30.5, a factor of 2 asks for one whole zoom but only 0.5 is left, so the plan becomes
  // power 0.5 and factor sqrt(2). The floor is -12 and works alike from -11.5, but without a
  // message. Each limit blocks only its own direction: from -13 zooming in gets its full power, as
  // does zooming out from 34.
  const PlanCase cases[] = {
      {"in by 2 half a zoom below the maximum", 2, kMax - 0.5, true, true, false, 0.5,
       std::sqrt(2.0)},
      {"in at the maximum", 2, kMax, false, true, true, 0, 0},
      {"in beyond the maximum", 4, kMax + 3, false, true, true, 0, 0},
      {"in ending exactly at the maximum", 2, kMax - 1, true, true, false, 1, 2},
      {"in ending within the threshold of it", 2, kMax - 0.00005, false, true, false, 0, 0},
      {"in by 3 well inside", 3, 10, true, false, false, log2of3, 3},
      {"out by 2 at -11.5", 0.5, -11.5, true, false, false, -0.5, std::sqrt(0.5)},
      {"out by 2 ending exactly at the floor", 0.5, -11, true, false, false, -1, 0.5},
      {"out at the floor", 0.5, -12, false, false, false, 0, 0},
      {"out by 5 at a count below the floor", 0.2, -13, false, false, false, 0, 0},
      {"in below the floor", 2, -13, true, false, false, 1, 2},
      {"out beyond the maximum", 0.25, kMax + 3, true, false, false, -2, 0.25},
      {"by 1", 1, 5, false, false, false, 0, 0},
      {"by a factor that is no number", NAN, 5, false, false, false, 0, 0},
      {"by a negative factor", -2, 5, false, false, false, 0, 0},
  };
  for (const auto& c : cases) ExpectPlan(PlanZoom(c.asked, c.zoomCount, kMax), c);
}

TEST(ViewLogic, ZoomCountChangeKeepsTheSameLimits) {
  // Here the request is already a power, so no logarithm is involved: -20 from 0 is cut to -12, a
  // factor of 1/4096. The two smallest requests enclose the threshold, 0.00005 being dropped and
  // 0.0002 carried out.
  const PlanCase cases[] = {
      {"half a zoom below the maximum", 1, kMax - 0.5, true, true, false, 0.5, std::sqrt(2.0)},
      {"at the maximum", 1, kMax, false, true, true, 0, 0},
      {"out at -11.5", -1, -11.5, true, false, false, -0.5, std::sqrt(0.5)},
      {"out at the floor", -1, -12, false, false, false, 0, 0},
      {"below the threshold", 0.00005, 3, false, false, false, 0, 0},
      {"just above the threshold", 0.0002, 3, true, false, false, 0.0002, std::exp2(0.0002)},
      {"three zooms in", 3, 0, true, false, false, 3, 8},
      {"twenty zooms out", -20, 0, true, false, false, -12, std::exp2(-12.0)},
  };
  for (const auto& c : cases) ExpectPlan(PlanZoomCountChange(c.asked, c.zoomCount, kMax), c);
}

TEST(ViewLogic, HalvingZoomTakesTheSymmetryParityWithinThePicture) {
  const struct {
    QPoint source;
    // An index of -1 leaves that coordinate alone. Otherwise the coordinate plus the index must be
    // even: y 50 with row 41 sums to 91 and moves to 51, while y 99 with row 40 has to step back
    // to 98, as 100 is outside the picture.
    int row, column;
    QPoint aligned;
  } cases[] = {
      {{101, 50}, 40, -1, {101, 50}}, {{101, 50}, 41, -1, {101, 51}},
      {{101, 99}, 40, -1, {101, 98}},  // one more row would leave the picture
      {{101, 50}, -1, 0, {102, 50}},  {{199, 50}, -1, 0, {198, 50}},
      {{101, 51}, 40, 7, {101, 52}},  {{0, 0}, -1, -1, {0, 0}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AlignToSymmetry(c.source, c.row, c.column, 200, 100), c.aligned)
        << c.source.x() << "," << c.source.y() << " row " << c.row << " column " << c.column;
}

TEST(ViewLogic, WheelDoublesPer120UnitsAndKeepsTheTruncatedRemainder) {
  const struct {
    // The sum is split with truncation toward zero, so the rest keeps the sign of the sum: 60 -
    // 100 = -40 gives no step and keeps -40, and -250 gives two halvings and keeps -10.
    int remainder, delta;
    double factor;
    int kept;
  } cases[] = {
      {0, 60, 1, 60},       {60, 60, 2, 0},     {0, -120, 0.5, 0}, {0, 250, 4, 10},
      {0, -250, 0.25, -10}, {60, -100, 1, -40}, {-40, 50, 1, 10},  {100, -219, 1, -119},
      {0, 600, 32, 0},      {-119, -1, 0.5, 0}, {0, 8, 1, 8},
  };
  for (const auto& c : cases) {
    const WheelStep step = AddWheelDelta(c.remainder, c.delta);
    // Exact comparison is fine because powers of two have no rounding error in a double.
    EXPECT_EQ(step.factor, c.factor) << c.remainder << " + " << c.delta;
    EXPECT_EQ(step.remainder, c.kept) << c.remainder << " + " << c.delta;
  }
  // No delta overflows the sum.
  EXPECT_EQ(AddWheelDelta(119, INT_MAX).remainder, (119LL + INT_MAX) % 120);
}

TEST(ViewLogic, DoubleClickValuesZoomInAboutTheClickOrOutAboutTheCentre) {
  const struct {
    // Values 0 to 3 zoom in by value + 2, and 4 to 7 zoom out by 1 / (value - 2), so 7 gives 1/5.
    // Outside that range there is no zoom and the factor stays a neutral 1.
    int value;
    bool zoom, aboutCentre;
    double factor;
  } cases[] = {
      {0, true, false, 2},      {1, true, false, 3},      {2, true, false, 4},
      {3, true, false, 5},      {4, true, true, 1 / 2.0}, {5, true, true, 1 / 3.0},
      {6, true, true, 1 / 4.0}, {7, true, true, 1 / 5.0}, {8, false, false, 1},
      {9, false, false, 1},     {-1, false, false, 1},
  };
  for (const auto& c : cases) {
    const DoubleClickZoom action = DoubleClickAction(c.value);
    EXPECT_EQ(action.zoom, c.zoom) << c.value;
    EXPECT_EQ(action.aboutCentre, c.aboutCentre) << c.value;
    EXPECT_DOUBLE_EQ(action.factor, c.factor) << c.value;
  }
}

TEST(ViewLogic, KeysMoveTheImageByRepeatCountAndModifiers) {
  // The image moves against the arrow: Left shifts it right by +1. Shift doubles the step, Ctrl
  // makes it four times as long and both together eight times, so two presses of Right with both
  // give -16.
  const struct {
    int key;
    bool keypad;
    int count;
    bool shift, ctrl;
    // Empty means that the key causes no move, which is distinct from a move by (0, 0); a repeat
    // count of 0 must give empty too.
    std::optional<QPoint> move;
  } cases[] = {
      {Qt::Key_Left, false, 1, false, false, QPoint(1, 0)},
      {Qt::Key_Right, false, 1, false, false, QPoint(-1, 0)},
      {Qt::Key_Up, false, 1, false, false, QPoint(0, 1)},
      {Qt::Key_Down, false, 1, false, false, QPoint(0, -1)},
      {Qt::Key_Home, false, 1, false, false, QPoint(1, 1)},
      {Qt::Key_PageUp, false, 1, false, false, QPoint(-1, 1)},
      {Qt::Key_End, false, 1, false, false, QPoint(1, -1)},
      {Qt::Key_PageDown, false, 1, false, false, QPoint(-1, -1)},
      {Qt::Key_4, true, 1, false, false, QPoint(1, 0)},
      {Qt::Key_6, true, 1, false, false, QPoint(-1, 0)},
      {Qt::Key_8, true, 1, false, false, QPoint(0, 1)},
      {Qt::Key_2, true, 1, false, false, QPoint(0, -1)},
      {Qt::Key_7, true, 1, false, false, QPoint(1, 1)},
      {Qt::Key_9, true, 1, false, false, QPoint(-1, 1)},
      {Qt::Key_1, true, 1, false, false, QPoint(1, -1)},
      {Qt::Key_3, true, 1, false, false, QPoint(-1, -1)},
      // The keypad without Num Lock sends the arrows themselves.
      {Qt::Key_Left, true, 1, false, false, QPoint(1, 0)},
      {Qt::Key_Left, false, 3, false, false, QPoint(3, 0)},
      {Qt::Key_Up, false, 1, true, false, QPoint(0, 2)},
      {Qt::Key_Down, false, 3, false, true, QPoint(0, -12)},
      {Qt::Key_Right, false, 1, true, true, QPoint(-8, 0)},
      {Qt::Key_Right, false, 2, true, true, QPoint(-16, 0)},
      {Qt::Key_Left, false, 0, false, false, std::nullopt},
      {Qt::Key_4, false, 1, false, false, std::nullopt},  // the digit row does not move
      {Qt::Key_5, true, 1, false, false, std::nullopt},
      {Qt::Key_A, false, 1, false, false, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(KeyboardMove(c.key, c.keypad, c.count, c.shift, c.ctrl), c.move)
        << std::hex << c.key << std::dec << " keypad " << c.keypad << " x" << c.count << " shift "
        << c.shift << " ctrl " << c.ctrl;
}

TEST(ViewLogic, ScaleDragDoublesPer80PixelsWithinTheLimits) {
  // The power is (pressY - y) / 80, so dragging up from 300 to 140 gives 2. It is then clipped:
  // from 30.5 only 0.5 remains, and at 32 the result is 0 rather than a pull back to 31.
  const struct {
    int pressY, y;
    double zoomCount, power;
  } cases[] = {
      {300, 140, 0, 2},    {300, 260, 0, 0.5},    {300, 460, 0, -2},
      {300, 300, 0, 0},    {300, 140, 30.5, 0.5}, {300, 140, 32, 0},
      {300, 460, -11, -1}, {300, 460, -13, 0},    {300, -5000, 0, kMax},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(DragZoomPower(c.pressY, c.y, c.zoomCount, kMax), c.power)
        << c.pressY << "->" << c.y << " at " << c.zoomCount;
}

TEST(ViewLogic, ShiftSnapsRotationToEighthTurns) {
  using std::numbers::pi;
  // Steps just off the midpoints between two eighth turns, so no row depends on how a tie is
  // rounded, yet stays well above the tolerance of 1e-12.
  const double e = 1e-9;
  const struct {
    double r, snapped;
  } cases[] = {
      {0, 0},
      {pi / 8 - e, 0},
      {pi / 8 + e, pi / 4},
      {-pi / 8 + e, 0},
      {-pi / 8 - e, -pi / 4},
      {3 * pi / 8 - e, pi / 4},
      {3 * pi / 8 + e, pi / 2},
      {pi, pi},
      {-3 * pi / 4 + 0.1, -3 * pi / 4},
      {2 * pi - 0.1, 2 * pi},
  };
  for (const auto& c : cases) EXPECT_NEAR(SnapRotation(c.r), c.snapped, 1e-12) << c.r;
}

TEST(ViewLogic, ValidFractionOfAMove) {
  // The fraction is the overlap of the picture with its moved copy: (320, 240) leaves 320 x 240 of
  // 640 x 480, a quarter. Each side must be clipped at 0 first, since for (700, 500) two negative
  // sides would multiply to a positive area. INT_MIN has no positive counterpart in an int.
  const struct {
    int dx, dy;
    double fraction;
  } cases[] = {
      {0, 0, 1},       {640, 0, 0}, {320, 240, 0.25}, {-160, 0, 0.75},
      {0, -120, 0.75}, {641, 0, 0}, {700, 500, 0},    {INT_MIN, INT_MIN, 0},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(ValidFraction(640, 480, c.dx, c.dy), c.fraction) << c.dx << "," << c.dy;
  // An empty picture has no area to divide by, so the result is 0 even without a move.
  EXPECT_EQ(ValidFraction(0, 480, 0, 0), 0.0);
}

// An orbit given as the pixels of its iterates 1, 2, ...; past the list it
// escapes.
struct Orbit {
  std::vector<QPoint> pixels;
  std::vector<int> asked;
  std::optional<QPoint> operator()(int i) {
    // Recorded before the escape test, so the request that finds the escape counts as well.
    asked.push_back(i);
    if (i > static_cast<int>(pixels.size())) return std::nullopt;
    // Iterates count from 1 and the vector from 0.
    return pixels[i - 1];
  }
};

// Appends the cycle from its first pixel until the orbit has count iterates. With the starting
// pixel, the default of 999 makes 1000 points, as many as a trace can hold, so such an orbit never
// escapes. The cycle must not be empty, because its size is a divisor.
Orbit Repeating(std::vector<QPoint> lead, std::vector<QPoint> cycle, int count = 999) {
  Orbit orbit{std::move(lead), {}};
  for (int k = 0; static_cast<int>(orbit.pixels.size()) < count; ++k)
    orbit.pixels.push_back(cycle[k % cycle.size()]);
  return orbit;
}

TEST(ViewLogic, CalculationPathFindsTheShortestCycleAtCheckpoints) {
  const QPoint start(10, 10), a(20, 20), b(15, 15), c(16, 15), d(30, 12);
  std::vector<QPoint> distinct;
  // Gives 599 different pixels, none of them the start or b, so the first 600 points contain no
  // repeat.
  for (int i = 1; i < 600; ++i) distinct.push_back({i % 100, i / 100});
  std::vector<QPoint> lateCycleLead = distinct;
  const struct {
    const char* name;
    Orbit orbit;
    int cycle, points;
  } cases[] = {
      // Seen at the checkpoint of 4 points, then the rest is cut away.
      {"a fixed point", Repeating({a}, {b}), 1, 4},
      {"a 2-cycle", Repeating({}, {a, b}), 2, 4},
      // The traced point itself takes part: an orbit back at its pixel.
      {"back at the start", Repeating({}, {start}), 1, 2},
      {"a shorter cycle later replaces", Repeating({a, b, a, d, d}, {c}), 1, 8},
      {"a longer cycle later does not", Repeating({a, a, a, a, a, a, a}, {c, d}), 1, 4},
      // No checkpoint between 512 and 999 points.
      {"settling after 600 points", Repeating(lateCycleLead, {b}), 1, 999},
      {"escaping at once", Orbit{}, 0, 1},
      {"escaping after three", Orbit{{a, b, c}, {}}, 0, 4},
  };
  // Copied because calling an Orbit changes its record, which the const table does not allow.
  for (auto c : cases) {
    // Passed by reference so that the requests are recorded in c.orbit, where they are checked
    // below.
    const CalcPath path = TraceCalcPath(start, 100, 100, std::ref(c.orbit));
    EXPECT_EQ(path.cycleLength, c.cycle) << c.name;
    // Must abort on a mismatch, as the loop below indexes the points up to this size.
    ASSERT_EQ(static_cast<int>(path.points.size()), c.points) << c.name;
    EXPECT_EQ(path.points[0], start) << c.name;
    for (int i = 1; i < c.points; ++i) EXPECT_EQ(path.points[i], c.orbit.pixels[i - 1]) << c.name;
    // Every iterate up to the end of the trace, in order, once each.
    const int traced = std::min<int>(999, static_cast<int>(c.orbit.pixels.size()) + 1);
    // Finding a cycle shortens the path but not the trace: a fixed point keeps 4 points, yet 999
    // iterates are requested.
    ASSERT_EQ(static_cast<int>(c.orbit.asked.size()), traced) << c.name;
    for (int i = 0; i < traced; ++i) EXPECT_EQ(c.orbit.asked[i], i + 1) << c.name;
  }
}

TEST(ViewLogic, CalculationPathStopsAt1000PointsWithoutACycle) {
  std::vector<QPoint> distinct;
  for (int i = 1; i < 2000; ++i) distinct.push_back({i % 100, i / 100});
  Orbit orbit{distinct, {}};
  const CalcPath path = TraceCalcPath({0, 0}, 100, 100, std::ref(orbit));
  EXPECT_EQ(path.cycleLength, 0);
  EXPECT_EQ(path.points.size(), 1000u);
  EXPECT_EQ(orbit.asked.size(), 999u);
  // The start and 999 iterates fill ten rows of 100 pixels, (0, 0) to (99, 9).
  EXPECT_EQ(path.dirty, QRect(0, 0, 100, 10));
}

TEST(ViewLogic, CalculationPathDirtyRectangleStaysInThePicture) {
  const struct {
    const char* name;
    std::vector<QPoint> orbit;
    // Bounds the start (10, 20) and the iterates, clipped to 100 x 80. For "inside", x runs from 8
    // to 12 and y from 20 to 25, hence 5 x 6. In the last row the unclipped width would not fit an
    // int.
    QRect dirty;
  } cases[] = {
      {"escaping at once", {}, QRect(10, 20, 1, 1)},
      {"inside", {{12, 25}, {8, 21}}, QRect(8, 20, 5, 6)},
      {"out on every side", {{-50, 5}, {5000, 300}}, QRect(0, 5, 100, 75)},
      {"far out", {{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}}, QRect(0, 0, 100, 80)},
  };
  for (const auto& c : cases) {
    Orbit orbit{c.orbit, {}};
    EXPECT_EQ(TraceCalcPath({10, 20}, 100, 80, std::ref(orbit)).dirty, c.dirty) << c.name;
  }
}

}  // namespace
}  // namespace app
