/*
 * Carries a position along a timeline eased at both ends and converts it to the zoom shown and
 * back. Step moves the position, not the zoom: PositionToZoom derives the zoom whenever it is
 * asked for, and ZoomToPosition is its inverse. The timeline's length depends on the in and out
 * points, so the methods that move a point set the position anew afterwards.
 */
#include "player/PlaybackModel.h"

#include <algorithm>
#include <cmath>

namespace player {

namespace {

constexpr double kSpeedCurvePower = 2.9;
constexpr double kCycledColours = 228;

}  // namespace

double EaseForward(double t, double p, double b, double c) {
  if (t <= c) return 0;
  // With p = 1.8, b = 0.5 and c = 0 the curve takes 0.9 timeline units to cover 0.5 zooms; at t =
  // 0.9 both formulas give 0.5, so the zoom does not jump.
  if (t - c > p * b) return t - c - (p - 1) * b;
  return std::pow(t - c, p) * b / std::pow(p * b, p);
}

double EaseInverse(double z, double p, double b, double c) {
  if (z > b) return (p - 1) * b + z + c;
  if (z > 0) return std::pow(std::pow(p * b, p) * z / b, 1 / p) + c;
  // At or before the start the line goes on one to one from the end of the hold, which keeps a
  // negative base out of pow.
  return z + c;
}

double ZoomSpeedFromSlider(int position) {
  position = std::clamp(position, 0, kSpeedSliderMax);
  // The power gives slow speeds more of the slider's travel: position 500 yields about 3.4, where
  // a straight line would yield 12.5.
  return kMinZoomSpeed + (kMaxZoomSpeed - kMinZoomSpeed) *
                             std::pow(double(position) / kSpeedSliderMax, kSpeedCurvePower);
}

int SliderFromZoomSpeed(double speed) {
  // Not a number counts as the slowest speed, like every speed below it.
  speed = std::isnan(speed) ? kMinZoomSpeed : std::clamp(speed, kMinZoomSpeed, kMaxZoomSpeed);
  const double fraction = (speed - kMinZoomSpeed) / (kMaxZoomSpeed - kMinZoomSpeed);
  return int(std::pow(fraction, 1 / kSpeedCurvePower) * kSpeedSliderMax + 0.5);
}

void PlaybackModel::StartMovie(int loaded) {
  loadedCount = loaded;
  PlayDirection = Direction::kStopped;
  InPoint = 0;
  // An empty movie gets an out point of 0 rather than -1.
  OutPoint = std::max(loaded - 1, 0);
  Position = 0;
  SpinAngle = 0;
}

double PlaybackModel::TimelineLength() const {
  // Each ease takes (power - 1) x length units more than the zooms it covers, 0.4 with the default
  // values: points 0 and 10 make a timeline of 10.8.
  return (OutPoint - InPoint) + (EaseInPower - 1) * EaseInLength +
         (EaseOutPower - 1) * EaseOutLength + EaseOutHold + EaseInHold;
}

double PlaybackModel::PositionToZoom(double x) const {
  // A custom path may go on past the last keyframe, which is then shown
  // magnified; the timeline ends at the out point.
  if (CustomZoomActive) return std::max(std::min(Position, OutPoint + kCustomZoomBeyondOut), 0.0);
  double zoom;
  if (x > EaseInPower * EaseInLength + EaseInHold) {
    // Past the ease-in the zoom is measured back from the out point. With points 0 and 10, x = 5.4
    // leaves 5.4 units, which cover 5 zooms, so the zoom is 5, just as counted from the in point.
    zoom = OutPoint - EaseForward(TimelineLength() - x, EaseOutPower, EaseOutLength, EaseOutHold);
  } else {
    zoom = InPoint + EaseForward(x, EaseInPower, EaseInLength, EaseInHold);
  }
  return std::max(std::min(zoom, OutPoint), 0.0);
}

void PlaybackModel::ZoomToPosition(double z) {
  if (CustomZoomActive) {
    Position = z;
  } else if (z > EaseInLength + InPoint) {
    Position =
        TimelineLength() - EaseInverse(OutPoint - z, EaseOutPower, EaseOutLength, EaseOutHold);
  } else {
    Position = EaseInverse(z - InPoint, EaseInPower, EaseInLength, EaseInHold);
  }
}

bool PlaybackModel::Step(double dt) {
  // After a stall of 2 s at speed 1.2 the position moves by 0.36, not 2.4.
  dt = std::min(dt, kLongestPass);
  const double s = dt * ZoomSpeed;
  bool turned = false;
  if (PlayDirection == Direction::kForward) {
    Position += s;
    if (Position > TimelineLength()) {
      Position = TimelineLength();
      PlayDirection = Direction::kBackward;
      turned = true;
    }
  } else if (PlayDirection == Direction::kBackward) {
    Position -= s;
    if (Position < 0) {
      Position = 0;
      PlayDirection = Direction::kForward;
      turned = true;
    }
  }
  if (SpinOn) {
    SpinAngle += dt * RotateSpeed;
    // The angle moves by less than a turn a pass; fmod keeps a stray value
    // from looping for long.
    if (std::abs(SpinAngle) > 720) SpinAngle = std::fmod(SpinAngle, 360);
    while (SpinAngle > 360) SpinAngle -= 360;
    while (SpinAngle < 0) SpinAngle += 360;
  }
  StepColourCycle(dt);
  return turned;
}

bool PlaybackModel::StepColourCycle(double dt) {
  if (!ColorCycling) return false;
  const double step = ColorCyclingSpeed * dt;
  CycleOffset += ColorCyclingBackwards ? -step : step;
  if (std::abs(CycleOffset) > 2 * kCycledColours) {
    // Cuts a large offset down in one go; the loops then bring it into range, turning -0.5 into
    // 227.5.
    CycleOffset = std::fmod(CycleOffset, kCycledColours);
  }
  while (CycleOffset < 0) CycleOffset += kCycledColours;
  while (CycleOffset >= kCycledColours) CycleOffset -= kCycledColours;
  return true;
}

void PlaybackModel::StepZoom(double delta) {
  const double zoom = std::max(std::min(Zoom() + delta, OutPoint), InPoint);
  ZoomToPosition(zoom);
}

void PlaybackModel::SetZoomFromSlider(int position) {
  const double zoom = double(position) / kLevelSliderStepsPerZoom;
  // The points widen first because the conversion below uses both. Position 125 is zoom 2.5 and
  // pulls an in point of 3 down to 2.5.
  if (InPoint > zoom) InPoint = zoom;
  if (zoom > OutPoint) OutPoint = zoom;
  ZoomToPosition(zoom);
}

void PlaybackModel::MarkInPoint() {
  // Read before the point moves: afterwards the same position would show another zoom.
  const double z = Zoom();
  if (InPoint == 0) {
    // Leaves room for both eases, one zoom in all: at zoom 9.5 with the out point at 10, the in
    // point becomes 9.
    InPoint = std::min(z, OutPoint - (EaseInLength + EaseOutLength));
  } else {
    InPoint = 0;
  }
  // A movie too short for both eases keeps its in point at the start.
  InPoint = std::max(InPoint, 0.0);
  ZoomToPosition(z);
}

void PlaybackModel::MarkOutPoint() {
  const double z = Zoom();
  const double last = std::max(loadedCount - 1, 0);
  if (OutPoint == last) {
    OutPoint = std::max(z, InPoint + EaseInLength + EaseOutLength);
  } else {
    OutPoint = last;
  }
  // The room kept for the eases can push the point past the last keyframe.
  OutPoint = std::min(OutPoint, last);
  ZoomToPosition(z);
}

void PlaybackModel::Reverse() {
  if (PlayDirection == Direction::kForward) {
    PlayDirection = Direction::kBackward;
  } else if (PlayDirection == Direction::kBackward) {
    PlayDirection = Direction::kForward;
  }
}

void PlaybackModel::StepSpinSpeed(double delta) {
  const double magnitude = std::clamp(std::abs(RotateSpeed) + delta, 0.0, 360.0);
  RotateSpeed = RotateSpeed < 0 ? -magnitude : magnitude;
}

int PlaybackModel::LevelSliderPosition() const {
  // A custom zoom shows zooms up to 12 past the last keyframe: the slider
  // stops at its end.
  const double position = Zoom() * kLevelSliderStepsPerZoom + 0.5;
  // Put this way round, the test also turns a value that is not a number into 0.
  if (!(position >= 0)) return 0;
  return int(std::min(position, double(LevelSliderMaximum())));
}

int PlaybackModel::LevelSliderMaximum() const {
  return std::max(kLevelSliderStepsPerZoom * loadedCount - kLevelSliderStepsPerZoom, 0);
}

bool FrameRateSamples::Add(double dt) {
  if (!(dt > 0.0001)) return false;
  samples_[next_] = 1 / dt;
  next_ = (next_ + 1) % 5;
  count_ = std::min(count_ + 1, 5);
  return true;
}

double FrameRateSamples::Mean() const {
  if (count_ == 0) return 0;
  double sum = 0;
  // Slots fill from 0 upwards, so the first count_ are the ones in use before the ring is full.
  for (int i = 0; i < count_; ++i) sum += samples_[i];
  return sum / count_;
}

}  // namespace player
