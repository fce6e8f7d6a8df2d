/*
 * Drives the playback model by hand, with no window and no clock: a test starts a movie, sets
 * fields such as Position and PlayDirection itself and passes made-up seconds to Step. Position
 * counts along a timeline that eases at its ends, while Zoom() is the keyframe scale, 0 to L - 1,
 * that the position shows; PositionToZoom and ZoomToPosition lead from one to the other. The
 * closing tests check the speed slider, spin speed and frame rate mean without a movie.
 */
#include "player/PlaybackModel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace player {

namespace {

// The model of a movie of L keyframes, as loading leaves it.
PlaybackModel Movie(int L) {
  PlaybackModel model;
  model.StartMovie(L);
  return model;
}

TEST(PlaybackModel, EaseInverseUndoesTheEase) {
  for (const auto& [p, b, c] : {std::tuple{1.8, 0.5, 0.0}, {2.5, 1.0, 0.3}, {1.2, 0.25, 1.0}}) {
    // t is added to c because the hold is flat, so its values have no inverse. The first triple
    // joins at 1.8 x 0.5 = 0.9, and 0.899 and 0.9 try both sides of it.
    for (const double t : {0.01, 0.2, 0.5, 0.899, 0.9, 1.3, 4.0, 100.0}) {
      const double tc = t + c;
      EXPECT_NEAR(EaseInverse(EaseForward(tc, p, b, c), p, b, c), tc, 1e-9) << p << " " << t;
    }
    // Up to the hold nothing moves; at c + p b the curve reaches b with slope 1.
    EXPECT_EQ(EaseForward(c, p, b, c), 0);
    const double joint = c + p * b;
    EXPECT_NEAR(EaseForward(joint, p, b, c), b, 1e-12);
    const double h = 1e-6;
    // Before the joint the curve still bends, so a difference over h is off by the order of h,
    // hence 1e-4. After it the curve is straight and only rounding is left.
    EXPECT_NEAR((EaseForward(joint, p, b, c) - EaseForward(joint - h, p, b, c)) / h, 1, 1e-4);
    EXPECT_NEAR((EaseForward(joint + h, p, b, c) - EaseForward(joint, p, b, c)) / h, 1, 1e-9);
  }
}

TEST(PlaybackModel, TimelineEasesBetweenTheEndsAndMovesAtTheSpeedBetween) {
  for (const int L : {1, 2, 11}) {
    PlaybackModel model = Movie(L);
    const double length = model.TimelineLength();
    // The extra 0.8 is what two eases come to that each take 1.8 x 0.5 = 0.9 units for 0.5 zooms.
    // One keyframe still has a timeline of 0.8, all of it at zoom 0.
    EXPECT_NEAR(length, L - 1 + 0.8, 1e-12) << L;
    EXPECT_EQ(model.PositionToZoom(0), 0) << L;
    EXPECT_NEAR(model.PositionToZoom(length), L - 1, 1e-12) << L;
    // Where a zoom is shown, ZoomToPosition finds it again.
    for (double z = 0; z <= L - 1; z += 0.125) {
      model.ZoomToPosition(z);
      EXPECT_NEAR(model.Zoom(), z, 1e-9) << L << " " << z;
    }
  }
  // One zoom a timeline unit in the middle: at ZoomSpeed 2, a second is 2 zooms.
  PlaybackModel model = Movie(11);
  model.ZoomSpeed = 2;
  model.PlayDirection = Direction::kForward;
  model.ZoomToPosition(3);
  for (int i = 0; i < 10; ++i) model.Step(0.1);
  EXPECT_NEAR(model.Zoom(), 5, 1e-9);
}

TEST(PlaybackModel, PlayTurnsRoundExactlyAtTheEnds) {
  PlaybackModel model = Movie(3);  // timeline 2.8
  model.ZoomSpeed = 1;
  model.PlayDirection = Direction::kForward;
  model.Position = 2.7;
  // 2.7 + 0.25 would pass the end at 2.8. Step lands on the end, drops the other 0.15, turns round
  // and returns true; a step that stays inside returns false.
  EXPECT_TRUE(model.Step(0.25));
  EXPECT_EQ(model.Position, model.TimelineLength());
  EXPECT_EQ(model.PlayDirection, Direction::kBackward);
  EXPECT_FALSE(model.Step(0.25));
  EXPECT_NEAR(model.Position, 2.55, 1e-12);
  model.Position = 0.1;
  EXPECT_TRUE(model.Step(0.25));
  EXPECT_EQ(model.Position, 0);
  EXPECT_EQ(model.PlayDirection, Direction::kForward);
  // Stopped, nothing moves.
  model.PlayDirection = Direction::kStopped;
  EXPECT_FALSE(model.Step(0.25));
  EXPECT_EQ(model.Position, 0);
}

TEST(PlaybackModel, AStallMovesByThreeTenthsOfASecondOnly) {
  PlaybackModel model = Movie(20);
  model.ZoomSpeed = 1.5;
  model.PlayDirection = Direction::kForward;
  model.Position = 5;
  // Only 0.3 of the 2 seconds count, so the position goes to 5.45 and not 8.
  model.Step(2.0);
  EXPECT_NEAR(model.Position, 5 + 0.3 * 1.5, 1e-12);
}

TEST(PlaybackModel, SpinAndColoursWrapRound) {
  const struct {
    double rotateSpeed, seconds, angle;
  } spins[] = {{120, 4, 120}, {-120, 1, 240}, {360, 0.9, 324}, {-90, 1, 270}};
  for (const auto& s : spins) {
    PlaybackModel model = Movie(2);
    model.SpinOn = true;
    model.RotateSpeed = s.rotateSpeed;
    for (int i = 0; i < int(std::lround(s.seconds / 0.1)); ++i) model.Step(0.1);
    EXPECT_NEAR(std::fmod(model.SpinAngle, 360), s.angle, 1e-9) << s.rotateSpeed;
    EXPECT_GE(model.SpinAngle, 0);
    EXPECT_LE(model.SpinAngle, 360);
  }
  const struct {
    double offset;
    int speed;
    bool backwards;
    double dt, after;
  } cycles[] = {{227.5, 30, false, 0.1, 2.5},
                {1, 30, true, 0.1, 226},
                {0, 150, false, 0.3, 45},
                {100, 1, false, 0.3, 100.3}};
  // The offset runs round a ring of 228: 227.5 + 30 x 0.1 = 230.5 becomes 2.5, and backwards 1 - 3
  // = -2 becomes 226.
  for (const auto& c : cycles) {
    PlaybackModel model = Movie(2);
    model.ColorCycling = true;
    model.CycleOffset = c.offset;
    model.ColorCyclingSpeed = c.speed;
    model.ColorCyclingBackwards = c.backwards;
    EXPECT_TRUE(model.StepColourCycle(c.dt));
    EXPECT_NEAR(model.CycleOffset, c.after, 1e-9) << c.offset;
  }
  PlaybackModel still = Movie(2);
  still.CycleOffset = 5;
  EXPECT_FALSE(still.StepColourCycle(1));
  EXPECT_EQ(still.CycleOffset, 5);
}

TEST(PlaybackModel, MarksSetAndClearTheInAndOutPointsWithoutMovingThePicture) {
  const struct {
    const char* name;
    int L;
    double zoom;        // shown when marking
    const char* marks;  // I: in point, O: out point
    double in, out;
  } cases[] = {
      {"in point at the zoom", 11, 3.5, "I", 3.5, 10},
      {"in point kept an ease short of the out point", 11, 9.8, "I", 9, 10},
      {"in point cleared", 11, 3.5, "II", 0, 10},
      {"out point at the zoom", 11, 6.25, "O", 0, 6.25},
      {"out point below the in point plus 1", 11, 4, "IO", 4, 5},
      {"out point cleared", 11, 4, "IOO", 4, 10},
      {"one keyframe: the in point stays", 1, 0, "I", 0, 0},
      {"one keyframe: the out point stays", 1, 0, "O", 0, 0},
      {"two keyframes", 2, 0.5, "IO", 0, 1},
  };
  // The points keep 1 zoom apart, so marking in at 9.8 gives 9 when the out point is 10. With one
  // keyframe there is no room for that, and the limits 0 and L - 1 win: both points stay at 0.
  for (const auto& c : cases) {
    PlaybackModel model = Movie(c.L);
    model.ZoomToPosition(c.zoom);
    for (const char* m = c.marks; *m; ++m) {
      const double before = model.Zoom();
      if (*m == 'I') {
        model.MarkInPoint();
      } else {
        model.MarkOutPoint();
      }
      EXPECT_NEAR(model.Zoom(), before, 1e-9) << c.name;
    }
    EXPECT_NEAR(model.InPoint, c.in, 1e-12) << c.name;
    EXPECT_NEAR(model.OutPoint, c.out, 1e-12) << c.name;
    EXPECT_GE(model.InPoint, 0) << c.name;
    EXPECT_LE(model.OutPoint, c.L - 1) << c.name;
  }
}

TEST(PlaybackModel, ZoomStepsStayWithinThePointsAndTheSliderPushesThem) {
  PlaybackModel model = Movie(11);
  model.InPoint = 2;
  model.OutPoint = 8;
  model.ZoomToPosition(7.95);
  model.StepZoom(0.1);
  EXPECT_NEAR(model.Zoom(), 8, 1e-9);
  model.StepZoom(1);
  EXPECT_NEAR(model.Zoom(), 8, 1e-9);
  model.ZoomToPosition(2.5);
  model.StepZoom(-1);
  EXPECT_NEAR(model.Zoom(), 2, 1e-9);

  // The slider has 50 positions a zoom. Where StepZoom stops at the points, the slider takes them
  // along: 475 moves the out point from 8 to 9.5, and 50 then moves the in point from 2 to 1.
  model.SetZoomFromSlider(50 * 9 + 25);  // 9.5, beyond the out point
  EXPECT_NEAR(model.OutPoint, 9.5, 1e-12);
  EXPECT_NEAR(model.Zoom(), 9.5, 1e-9);
  EXPECT_EQ(model.LevelSliderPosition(), 475);
  model.SetZoomFromSlider(50);
  EXPECT_NEAR(model.InPoint, 1, 1e-12);
  EXPECT_NEAR(model.Zoom(), 1, 1e-9);
  EXPECT_EQ(model.LevelSliderMaximum(), 500);
  // A custom zoom shows zooms past the last keyframe, however far: the
  // slider stays at its end.
  model.CustomZoomActive = true;
  for (const double far : {10.5, 22.0, 1e300}) {
    // 50 x 1e300 fits no int, so the limit has to be applied before the conversion.
    model.OutPoint = far;
    model.Position = far;
    EXPECT_EQ(model.LevelSliderPosition(), 500) << far;
  }
  model.CustomZoomActive = false;

  // A movie of one keyframe: a slider of one position, play stays at 0.
  PlaybackModel one = Movie(1);
  EXPECT_EQ(one.LevelSliderMaximum(), 0);
  one.PlayDirection = Direction::kForward;
  for (int i = 0; i < 20; ++i) {
    one.Step(0.25);
    EXPECT_EQ(one.Zoom(), 0);
  }
}

TEST(PlaybackModel, SpeedSliderMapsBothWays) {
  EXPECT_EQ(ZoomSpeedFromSlider(0), 0.05);
  EXPECT_EQ(ZoomSpeedFromSlider(999), 25.0);
  // On a straight scale 1.2 would lie near position 46; at 346, low speeds get much more of the
  // slider.
  EXPECT_EQ(SliderFromZoomSpeed(1.2), 346);
  for (int position = 0; position <= 999; ++position)
    ASSERT_EQ(SliderFromZoomSpeed(ZoomSpeedFromSlider(position)), position);
  // Speeds beyond the slider, and not a number, give its ends.
  for (const auto& [speed, position] :
       {std::pair{100.0, 999}, {0.0, 0}, {-3.0, 0}, {NAN, 0}, {INFINITY, 999}})
    EXPECT_EQ(SliderFromZoomSpeed(speed), position) << speed;
}

TEST(PlaybackModel, SpinSpeedStepsKeepTheirSignWithinATurn) {
  const struct {
    double from, delta, to;
  } cases[] = {{120, 20, 140}, {-120, 20, -140}, {350, 20, 360}, {10, -20, 0}, {-10, -20, 0}};
  for (const auto& c : cases) {
    PlaybackModel model;
    model.RotateSpeed = c.from;
    // The delta changes the size of the speed and leaves its sign: -120 and 20 give -140. The size
    // stops at 0 and 360, so -10 and -20 give 0 and do not turn the spin round.
    model.StepSpinSpeed(c.delta);
    EXPECT_EQ(model.RotateSpeed, c.to) << c.from;
  }
}

TEST(FrameRateSamples, MeanOfTheLastFivePassesLongerThanATenthOfAMillisecond) {
  FrameRateSamples rate;
  EXPECT_FALSE(rate.Add(0.0001));
  EXPECT_FALSE(rate.Add(0));
  EXPECT_EQ(rate.Count(), 0);
  for (const double dt : {0.1, 0.1, 0.05, 0.02, 0.01}) EXPECT_TRUE(rate.Add(dt));
  // The mean is of the rates 1/dt, here 190 / 5 = 38, and not 5 passes over their 0.28 s, which
  // would be about 18.
  EXPECT_NEAR(rate.Mean(), (10 + 10 + 20 + 50 + 100) / 5.0, 1e-9);
  rate.Add(0.5);  // replaces the oldest
  EXPECT_NEAR(rate.Mean(), (2 + 10 + 20 + 50 + 100) / 5.0, 1e-9);
  EXPECT_EQ(rate.Count(), 5);
}

}  // namespace

}  // namespace player
