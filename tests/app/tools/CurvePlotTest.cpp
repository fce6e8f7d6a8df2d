// The curve control's arithmetic (pixels, positions, values, picking) and
// the edits that act on a group of curves, without a widget.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "app/Palette.h"
#include "app/tools/CurveGroup.h"
#include "app/tools/CurvePlot.h"

using namespace app::tools;

namespace app {
namespace {

using Points = std::vector<std::pair<int, int>>;

// Reads only the first count entries, in the order the curve holds them, so a comparison with
// Points checks the order of the points as well as their places.
Points PointsOf(const CurveEdit& curve) {
  Points out;
  for (int i = 0; i < curve.count; ++i) out.emplace_back(curve.x[i], curve.y[i]);
  return out;
}

// Clear comes first, or points of the earlier curve would stay among the new ones. The tests then
// use indices by position: the leftmost point is 0.
void SetPoints(CurveEdit& curve, const Points& points) {
  curve.Clear();
  for (auto [x, y] : points) curve.SetPoint(x, y);
}

// The smallest usable client is 10 pixels each way; 9 in either direction is enough to refuse the
// plot, however large the other one is.
TEST(CurvePlot, EdgesMapToTheLastPixelsAndDistancesKeepTheirSign) {
  const struct {
    int clientWidth, clientHeight;
    bool usable;
  } cases[] = {{235, 37, true}, {463, 263, true}, {10, 10, true}, {13, 11, true},
               {9, 12, false},  {12, 9, false},   {0, 0, false}};
  for (const auto& c : cases) {
    const CurvePlot plot = CurvePlot::ForClient(c.clientWidth, c.clientHeight);
    EXPECT_EQ(plot.left, kCurvePlotInset);
    ASSERT_EQ(plot.Usable(), c.usable) << c.clientWidth << "x" << c.clientHeight;
    // The conversions below are asked only of a usable plot.
    if (!c.usable) continue;
    const int w = plot.width, h = plot.height;
    EXPECT_EQ(plot.PositionToPixel(0), plot.left);
    EXPECT_EQ(plot.PositionToPixel(kCurvePositions - 1), plot.left + w - 1);
    // Pixel rows grow downwards and values upwards, so the greatest value sits on the top row and
    // 0 on the last.
    EXPECT_EQ(plot.ValueToPixel(kMaxCurveValue), plot.top);
    EXPECT_EQ(plot.ValueToPixel(0), plot.top + h - 1);
    // Equal drags to the left and to the right must move a point equally far. Rounding towards
    // minus infinity would break this wherever the division leaves a remainder.
    for (int d : {1, w / 2, w - 1}) EXPECT_EQ(plot.Positions(-d), -plot.Positions(d));
    // A drag across the whole plot has to reach the far end at any size, so the conversion may
    // overshoot the last position but not fall short of it.
    EXPECT_GE(plot.Positions(w - 1), kCurvePositions - 1);
    EXPECT_GE(plot.Values(h - 1), kMaxCurveValue);
  }
  // One pixel per position and value (plus the last): exact both ways.
  const CurvePlot exact = CurvePlot::ForClient(228 + 8, 256 + 8);
  for (int p = 0; p < kCurvePositions; ++p) {
    EXPECT_EQ(exact.Positions(exact.PositionToPixel(p) - exact.left), p);
  }
  for (int v = 0; v <= kMaxCurveValue; ++v) {
    // The distance is counted down from the top row, hence the reversal: value 255 is 0 rows down
    // and gives 0, value 0 is 255 rows down and gives 255.
    EXPECT_EQ(exact.Values(exact.ValueToPixel(v) - exact.top), kMaxCurveValue - v);
  }
}

TEST(CurvePlot, PicksTheNearestPointWithinFourPixelsAndTheLowerOnATie) {
  CurveEdit curve;
  const CurvePlot plot = CurvePlot::ForClient(228 + 8, 256 + 8);  // a pixel per unit
  SetPoints(curve, {{100, 100}, {106, 100}});
  const int x = plot.PositionToPixel(100), y = plot.ValueToPixel(100);
  // The numbers are squared distances: 1 + 16 = 17 is still a hit, 9 + 9 = 18 is not.
  EXPECT_EQ(HitTestCurve(curve, plot, x + 1, y - 4), 0);   // 17: picked
  EXPECT_EQ(HitTestCurve(curve, plot, x - 3, y + 3), -1);  // 18: too far
  EXPECT_EQ(HitTestCurve(curve, plot, x + 3, y), 0);       // between the two: the lower
  // Now 4 pixels from the first point and 2 from the second. Both are in reach, so the nearer wins
  // over the lower index.
  EXPECT_EQ(HitTestCurve(curve, plot, x + 4, y), 1);
  // A plot too small to divide by takes no input at all.
  EXPECT_EQ(HitTestCurve(curve, CurvePlot::ForClient(9, 9), 5, 5), -1);
}

TEST(CurveGroup, CommittedDragsStopShortOfNeighboursAndPileUpAtTheEdge) {
  CurveEdit curve;
  SetPoints(curve, {{10, 0}, {20, 50}, {30, 100}, {40, 150}});
  curve.selected[2] = curve.selected[3] = 1;
  CurveGroup group;
  group.Append(&curve);
  // Without the commit the move is read through EffectiveX. Point 2 would go to 30 - 100 = -70,
  // but the unselected point at 20 holds it at 21.
  group.ApplyOffsets(-100, 300, false);
  EXPECT_EQ(curve.EffectiveX(2), 21);
  group.ApplyOffsets(-100, 300, true);
  // Point 3 stops one position after point 2, at 22, so no two points share a position. The values
  // 100 + 300 and 150 + 300 are both cut to 255.
  EXPECT_EQ(PointsOf(curve), (Points{{10, 0}, {20, 50}, {21, 255}, {22, 255}}));
  EXPECT_EQ(curve.dragIndex, -1);

  for (int i = 0; i < 4; ++i) curve.selected[i] = 1;
  // With every point selected no neighbour stands still, so the left edge is the limit: the points
  // line up at 0, 1, 2 and 3 in their old order.
  group.ApplyOffsets(-50, -400, true);
  EXPECT_EQ(PointsOf(curve), (Points{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
}

class CurveGroupEdits : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clipboard is global, so what an earlier test copied would still be in it.
    for (CurveEdit& slot : CurveClipboard) slot.Clear();
    SetPoints(red_, {{0, 10}, {100, 20}});
    SetPoints(green_, {{5, 30}, {50, 40}, {60, 50}});
    SetPoints(blue_, {{7, 60}});
    // The order of appending fixes the indices that the paste calls and the clipboard slots use:
    // red 0, green 1, blue 2. The group works on the curves through these pointers.
    for (CurveEdit* curve : {&red_, &green_, &blue_}) group_.Append(curve);
  }
  CurveEdit red_, green_, blue_;
  CurveGroup group_;
};

TEST_F(CurveGroupEdits, DeletingEveryPointLeavesTheOrigin) {
  for (CurveEdit* curve : {&red_, &green_}) {
    for (int i = 0; i < curve->count; ++i) curve->selected[i] = 1;
  }
  EXPECT_TRUE(group_.HasSelection());
  group_.DeleteSelection();
  // Red had 10 at position 0, so the origin here is a new point and not one that survived. Blue,
  // with nothing selected, keeps its point.
  EXPECT_EQ(PointsOf(red_), (Points{{0, 0}}));
  EXPECT_EQ(PointsOf(green_), (Points{{0, 0}}));
  EXPECT_EQ(PointsOf(blue_), (Points{{7, 60}}));
  EXPECT_FALSE(group_.HasSelection());
}

TEST_F(CurveGroupEdits, InsertPasteMovesTheCopiedPointsToTheClickedCurveAndWraps) {
  green_.selected[1] = green_.selected[2] = 1;  // 50:40 and 60:50
  group_.CopySelection();
  EXPECT_EQ(CurveClipboard[0].count, 0);
  EXPECT_EQ(CurveClipboard[1].count, 2);
  ASSERT_TRUE(CurveClipboardHasPoints());
  // On the blue curve at 220: the first copied point lands there, the
  // second ten further on wraps to 2.
  group_.InsertPaste(2, 220);
  // The copied point at 50 moves to 220, a shift of 170. The one at 60 comes to 230, which is 2
  // after taking off the 228 positions, and is sorted in before the blue curve's own point at 7.
  EXPECT_EQ(PointsOf(blue_), (Points{{2, 50}, {7, 60}, {220, 40}}));
  EXPECT_EQ(PointsOf(red_), (Points{{0, 10}, {100, 20}}));
  EXPECT_EQ(PointsOf(green_), (Points{{5, 30}, {50, 40}, {60, 50}}));

  // Replace paste on the red curve: the slot lands there and nowhere else.
  group_.ReplacePaste(0);
  // The points come back at 50 and 60, so the earlier paste shifted only what it inserted and left
  // the slot as copied.
  EXPECT_EQ(PointsOf(red_), (Points{{50, 40}, {60, 50}}));
  EXPECT_EQ(PointsOf(blue_), (Points{{2, 50}, {7, 60}, {220, 40}}));
}

TEST_F(CurveGroupEdits, PasteFromTheMenuReplacesOnlyTheCurvesCopiedFrom) {
  red_.selected[1] = 1;
  blue_.selected[0] = 1;
  group_.CopySelection();
  // Red and blue are changed after the copy, so only a paste can bring their old points back.
  // Green's slot is empty, and an empty slot must leave its curve alone instead of clearing it.
  SetPoints(red_, {{3, 3}});
  SetPoints(blue_, {{4, 4}});
  group_.PasteCurves();
  EXPECT_EQ(PointsOf(red_), (Points{{100, 20}}));
  EXPECT_EQ(PointsOf(green_), (Points{{5, 30}, {50, 40}, {60, 50}}));
  EXPECT_EQ(PointsOf(blue_), (Points{{7, 60}}));
}

}  // namespace
}  // namespace app
