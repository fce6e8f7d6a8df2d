// One palette curve: evaluation, the live drag preview, insertion, the
// wrap-around shift and reading hostile point lists.
#include "app/CurveEdit.h"

#include <gtest/gtest.h>

#include <vector>

#include "PaletteTestSupport.h"
#include "app/PalettePresets.h"

namespace app {
namespace {

using Points = std::vector<std::pair<int, int>>;

// Clears first so that one curve can serve several cases in a test. The points may come in any
// order, since SetPoint sorts them in.
void SetPoints(CurveEdit* curve, const Points& points) {
  curve->Clear();
  for (auto [x, y] : points) curve->SetPoint(x, y);
}

// Reads the stored arrays, so a drag preview does not show in the result.
Points PointsOf(const CurveEdit& curve) {
  Points out;
  for (int i = 0; i < curve.count; ++i) out.emplace_back(curve.x[i], curve.y[i]);
  return out;
}

// Positions run from 0 to 227 and the curve repeats every 228, so values outside the outermost
// points are interpolated across the seam. Half the span is added before the division to round to
// nearest: at 0 that gives (255 * 10 + 18) / 37 = 69.
TEST(CurveEdit, EvaluatesBetweenPeriodicNeighbours) {
  CurveEdit curve;
  SetPoints(&curve, {{27, 255}, {59, 255}, {93, 0}, {218, 0}});  // red of "Rainbow"
  EXPECT_EQ(curve.Evaluate(0), 69);  // between (218 - 228, 0) and (27, 255)
  EXPECT_EQ(curve.Evaluate(27), 255);
  EXPECT_EQ(curve.Evaluate(93), 0);
  EXPECT_EQ(curve.Evaluate(227), 62);  // (255 * 9 + 18) / 37 up from (218, 0) to (27 + 228, 255)
  EXPECT_EQ(curve.Evaluate(76), 127);  // 255 - (17 + 255 * 17) / 34 halfway down

  // A lone point is its own neighbour on both sides, which makes the curve flat.
  SetPoints(&curve, {{100, 77}});
  for (int p : {0, 99, 100, 101, 227}) EXPECT_EQ(curve.Evaluate(p), 77) << p;
}

TEST(CurveEdit, DragPreviewMovesSelectedPointsAndPilesThemUp) {
  CurveEdit curve;
  SetPoints(&curve, {{10, 100}, {20, 250}, {21, 3}, {40, 50}});
  // Points 1 and 2 move together between the fixed points at 10 and 40. With dx 30 they would
  // reach 50 and 51, but stop at 38 and 39 so that positions stay ascending. Heights are limited
  // to 0 to 255 for each point alone: dy 10 turns 250 into 255 and 3 into 13.
  curve.selected[1] = curve.selected[2] = 1;
  const struct {
    int dx, dy;
    std::vector<int> x, y;
  } cases[] = {
      {-5, 0, {10, 15, 16, 40}, {100, 250, 3, 50}},
      {-15, 0, {10, 11, 12, 40}, {100, 250, 3, 50}},  // one short of point 0, spacing 1
      {30, 0, {10, 38, 39, 40}, {100, 250, 3, 50}},
      {0, 10, {10, 20, 21, 40}, {100, 255, 13, 50}},
      {0, -10, {10, 20, 21, 40}, {100, 240, 0, 50}},
  };
  for (const auto& c : cases) {
    curve.dragIndex = 1;
    curve.dx = int16_t(c.dx);
    curve.dy = int16_t(c.dy);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(curve.EffectiveX(i), c.x[i]) << c.dx << " point " << i;
      EXPECT_EQ(curve.EffectiveY(i), c.y[i]) << c.dy << " point " << i;
    }
    // The palette's one-sweep evaluation previews the drag the same way.
    uint8_t all[kCurvePositions];
    curve.EvaluateAll(all);
    for (int p = 0; p < kCurvePositions; ++p) ASSERT_EQ(all[p], curve.Evaluate(p)) << p;
    // Ending the drag brings back the stored values even though dx and dy are still set, so the
    // preview never wrote to the points.
    curve.dragIndex = -1;
    EXPECT_EQ(curve.EffectiveX(1), 20);
    EXPECT_EQ(curve.EffectiveY(1), 250);
  }

  // The ends of the range hold a lone selected point, and evaluation follows.
  SetPoints(&curve, {{5, 0}, {100, 200}});
  curve.selected[0] = 1;
  curve.dragIndex = 0;
  curve.dx = -20;
  curve.dy = 0;
  EXPECT_EQ(curve.EffectiveX(0), 0);
  EXPECT_EQ(curve.Evaluate(0), 0);
  // dragIndex stays 0 while the mark goes to point 1: the marks decide which points move, and
  // dragIndex only has to name a drag in progress.
  curve.selected[0] = 0;
  curve.selected[1] = 1;
  curve.dx = 500;
  EXPECT_EQ(curve.EffectiveX(1), 227);
  EXPECT_EQ(curve.Evaluate(227), 200);
  EXPECT_EQ(curve.x[1], 100);
}

TEST(CurveEdit, SetPointKeepsPositionsAscendingAndReplacesEqualOnes) {
  CurveEdit curve;
  SetPoints(&curve, {{50, 1}, {10, 2}, {200, 3}, {30, 4}});
  EXPECT_EQ(PointsOf(curve), (Points{{10, 2}, {30, 4}, {50, 1}, {200, 3}}));
  // Marks the point at 30. Setting 30 again replaces its height and keeps the mark, and inserting
  // 0 in front then moves the point to index 2.
  curve.selected[1] = 1;
  curve.SetPoint(30, 99);
  curve.SetPoint(0, 7);
  EXPECT_EQ(PointsOf(curve), (Points{{0, 7}, {10, 2}, {30, 99}, {50, 1}, {200, 3}}));
  EXPECT_EQ(curve.selected[0], 0);
  EXPECT_EQ(curve.selected[2], 1);  // the mark moved with its point

  curve.Clear();
  for (int x = 0; x < kCurvePositions; ++x) curve.SetPoint(x, x % 256);
  curve.SetPoint(300, 1);  // a full curve takes no further position
  EXPECT_EQ(curve.count, kCurvePositions);
  EXPECT_EQ(curve.x[kCurvePositions - 1], 227);
}

TEST(CurveEdit, ShiftRotatesTheCurveAndWrapsPointsWithTheirMarks) {
  CurveEdit curve;
  SetPoints(&curve, {{2, 10}, {100, 20}, {225, 30}});
  curve.selected[0] = 1;
  // The point at 2 goes to -3, which wraps to 225, so it moves from first to last place and its
  // mark must follow from index 0 to 2.
  curve.Shift(-5, false);
  EXPECT_EQ(PointsOf(curve), (Points{{95, 20}, {220, 30}, {225, 10}}));
  EXPECT_EQ(curve.selected[2], 1);
  curve.Shift(5, false);
  EXPECT_EQ(PointsOf(curve), (Points{{2, 10}, {100, 20}, {225, 30}}));
  EXPECT_EQ(curve.selected[0], 1);
  int repaints = 0;
  curve.repaintWindow = [&] { ++repaints; };
  // The second argument asks for a repaint, so just the next call is counted.
  curve.Shift(1, false);
  curve.Shift(1, true);
  EXPECT_EQ(repaints, 1);

  // Shifting by d is the colour at p - d, for every preset's curves; whole
  // periods change nothing.
  for (const PalettePreset& preset : PalettePresets) {
    for (const char* text : preset.curves) {
      CurveEdit original, shifted;
      // A writable copy is needed because strtol stores its end position through a char pointer.
      std::string points = text;
      for (char* s = points.data(); *s;) {
        const int x = int(std::strtol(s, &s, 10));
        // The first strtol stops at the separator after x, so s + 1 is where y starts.
        original.SetPoint(x, int(std::strtol(s + 1, &s, 10)));
        while (*s == ' ') ++s;
      }
      for (int d : {-10, -1, 1, 7, 10, 227, -227, 3 * kCurvePositions + 5}) {
        shifted.CopyPointsFrom(original);
        shifted.Shift(d, false);
        for (int p = 0; p < kCurvePositions; ++p) {
          // The remainder of a negative number is negative in C++, hence the added period: p 0 and
          // d 1 give -1, then 227.
          const int from = ((p - d) % kCurvePositions + kCurvePositions) % kCurvePositions;
          ASSERT_EQ(shifted.Evaluate(p), original.Evaluate(from))
              << text << " d " << d << " p " << p;
        }
      }
    }
  }
}

// The last column is the expected chunkError: 0 for accepted input, 3 for a bad count, coordinate
// or order, 2 when the bytes run out. Positions 228, 230 and 235 are dropped without an error,
// while 236 is flagged. A curve never ends up empty: if no point survives, it gets one at (0, 0),
// and a bad count still yields one point. A height out of range becomes 0, even 256.
TEST(CurveEdit, ReadPointsRepairsHostileListsAndFlagsThem) {
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    Points points;
    int error;
  } cases[] = {
      {"plain", ChunkBytes().Curve({{0, 5}, {100, 255}}).bytes, {{0, 5}, {100, 255}}, 0},
      {"wrapped-off last point", ChunkBytes().Curve({{5, 1}, {230, 2}}).bytes, {{5, 1}}, 0},
      {"every point past 227", ChunkBytes().Curve({{228, 1}, {235, 2}}).bytes, {{0, 0}}, 0},
      {"x 236", ChunkBytes().Curve({{236, 9}, {50, 8}}).bytes, {{0, 9}, {50, 8}}, 3},
      {"x 236 after a point", ChunkBytes().Curve({{10, 1}, {236, 9}}).bytes, {{10, 1}}, 3},
      {"negative y", ChunkBytes().Curve({{10, -1}}).bytes, {{10, 0}}, 3},
      {"y 256", ChunkBytes().Curve({{10, 256}}).bytes, {{10, 0}}, 3},
      {"count 0", ChunkBytes().Int16(0).Int16(7).Int16(7).bytes, {{7, 7}}, 3},
      {"count 229", ChunkBytes().Int16(229).Int16(7).Int16(7).bytes, {{7, 7}}, 3},
      {"descending", ChunkBytes().Curve({{50, 1}, {40, 2}, {60, 3}}).bytes, {{50, 1}, {60, 3}}, 3},
      {"repeated x", ChunkBytes().Curve({{50, 1}, {50, 2}}).bytes, {{50, 1}}, 3},
      {"cut short", ChunkBytes().Int16(3).Int16(20).bytes, {{20, 0}}, 2},
      {"empty", {}, {{0, 0}}, 2},
  };
  for (const auto& c : cases) {
    framework::Chunk chunk(framework::MakeTag("PLTT"));
    ASSERT_TRUE(c.bytes.empty() || chunk.Write(c.bytes.data(), c.bytes.size()));
    // Turns the written chunk into one to read: size marks the end of the bytes, and the position
    // goes back to the start.
    chunk.size = chunk.position;
    chunk.position = 0;
    CurveEdit curve;
    // Set beforehand to show that reading clears old marks, even when the list is damaged.
    curve.selected[0] = 1;
    int repaints = 0;
    curve.repaintWindow = [&] { ++repaints; };
    curve.ReadPoints(&chunk);
    EXPECT_EQ(PointsOf(curve), c.points) << c.what;
    EXPECT_EQ(chunk.chunkError, c.error) << c.what;
    EXPECT_EQ(curve.selected[0], 0) << c.what;
    EXPECT_EQ(repaints, 1) << c.what;
  }
}

}  // namespace
}  // namespace app
