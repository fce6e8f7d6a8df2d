// The player's playback as values: the timeline position, its ease at both
// ends, the in and out points, direction, speed, spin and colour cycling, and
// one pass of the play loop as a function of the time that passed. The
// windows read and change it; nothing here draws or waits, so the loop's
// rules run without a screen and with any clock.
//
// Units: a zoom is a keyframe index (zoom n shows keyframe n, each unit a
// magnification by 2); the timeline position runs from 0 to
// TimelineLength(), moves at one zoom per unit in its middle and eases from
// and to rest within 0.9 units of either end.
#pragma once

namespace player {

enum class Direction { kBackward = 0, kStopped = 1, kForward = 2 };

// The ease curve: timeline distance t to zoom distance, with exponent p,
// curve length b and hold c. 0 up to c, then (t - c)^p x b / (p x b)^p
// up to t = c + p x b (zoom b, slope 1), then t - c - (p - 1) x b.
double EaseForward(double t, double p, double b, double c);
// Its inverse: zoom distance z back to the timeline distance.
double EaseInverse(double z, double p, double b, double c);

// The zoom-speed slider: positions 0..kSpeedSliderMax to 0.05..25 zooms a
// second along a curve of power 2.9, and back (rounded to the nearest
// position; speeds outside the range count as its ends).
inline constexpr int kSpeedSliderMax = 999;
inline constexpr double kMinZoomSpeed = 0.05;
inline constexpr double kMaxZoomSpeed = 25;
double ZoomSpeedFromSlider(int position);
int SliderFromZoomSpeed(double speed);

// The zoom-level slider's steps per zoom.
inline constexpr int kLevelSliderStepsPerZoom = 50;

// How far past the out point a custom zoom path may go.
inline constexpr double kCustomZoomBeyondOut = 12;

// Colours a second of colour cycling, and the longest pass of the loop.
inline constexpr int kMinCyclingSpeed = 1;
inline constexpr int kMaxCyclingSpeed = 150;
inline constexpr double kLongestPass = 0.3;

class PlaybackModel {
 public:
  // The number of loaded keyframes (L); the largest zoom is L - 1.
  int loadedCount = 0;

  double Position = 0;
  double InPoint = 0;
  double OutPoint = 0;
  // The ease of both ends; they keep these values.
  double EaseInHold = 0, EaseOutHold = 0;
  double EaseInPower = 1.8, EaseOutPower = 1.8;
  double EaseInLength = 0.5, EaseOutLength = 0.5;

  Direction PlayDirection = Direction::kStopped;
  double ZoomSpeed = 1.2;    // zooms a second in the middle of the timeline
  double RotateSpeed = 120;  // degrees a second
  bool SpinOn = false;
  double SpinAngle = 0;  // degrees, 0..360
  bool ColorCycling = false;
  bool ColorCyclingBackwards = false;
  int ColorCyclingSpeed = 30;  // colours a second
  double CycleOffset = 0;      // 0..228
  // While a custom zoom script exports, Position is the zoom itself.
  bool CustomZoomActive = false;

  // A movie of `loaded` keyframes has arrived: position, spin, points and
  // direction start afresh.
  void StartMovie(int loaded);

  double TimelineLength() const;
  // The zoom shown at timeline position x, within 0..OutPoint; while a
  // custom zoom exports, Position itself within 0..OutPoint + 12.
  double PositionToZoom(double x) const;
  double Zoom() const { return PositionToZoom(Position); }
  // Sets Position to where zoom z is shown.
  void ZoomToPosition(double z);

  // One pass of the play loop after dt seconds (at most kLongestPass of
  // them count): the position moves by dt x ZoomSpeed and turns round at
  // either end of the timeline, then the spin and the colours move on. True
  // when the direction turned.
  bool Step(double dt);
  // Moves CycleOffset on when cycling; false (and nothing) otherwise.
  bool StepColourCycle(double dt);
  // Whether the loop has anything to move.
  bool Moving() const { return PlayDirection != Direction::kStopped || ColorCycling || SpinOn; }

  // The zoom by delta (+-0.1, +-1), kept within the in and out points.
  void StepZoom(double delta);
  // The zoom-level slider moved: its zoom, pushing a point outwards that
  // lies beyond it.
  void SetZoomFromSlider(int position);
  // Sets the in (out) point at the zoom shown, or clears it when set; the
  // picture stays. The points never leave 0..L - 1.
  void MarkInPoint();
  void MarkOutPoint();
  // Forward and backward swap; stopped stays.
  void Reverse();
  // The magnitude of RotateSpeed by delta, within 0..360, its sign kept.
  void StepSpinSpeed(double delta);

  // The zoom-level slider's position for the zoom shown (never past its
  // end) and its largest.
  int LevelSliderPosition() const;
  int LevelSliderMaximum() const;
};

// The frame rate shown while playing: the mean of the last five rates, each
// from a pass longer than 0.1 ms. Kept from one play to the next.
class FrameRateSamples {
 public:
  // False when the pass was too short to count.
  bool Add(double dt);
  double Mean() const;
  int Count() const { return count_; }

 private:
  double samples_[5] = {};
  int next_ = 0;
  int count_ = 0;
};

}  // namespace player
