// The arithmetic of iteration movies, apart from any window: the maps of the
// speed and acceleration sliders, the list of frame limits built from a
// picture's histogram, and which limit a play position shows.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ColourMapParams.h"

namespace app::tools {

inline constexpr int kIterMovieBuckets = 10000;
inline constexpr int kMaxIterMovieFrames = 1001;

// Speed slider (0..1000): s = (p / 1000)^3 x 29.9 + 0.1 and back.
double SliderToSpeed(int position);
int SpeedToSlider(double speed);
// Acceleration slider (100..1000): a = p / 100 and back.
double SliderToAcceleration(int position);
int AccelerationToSlider(double acceleration);

// The picture's escaped counts as the grid reports them.
struct IterHistogram {
  int smallest = 0;  // the smallest escaped count
  int bucketWidth = 1;
  std::vector<int> buckets = std::vector<int>(kIterMovieBuckets);
};

// The limits of the frames, from the smallest escaped count to top (the
// highest frame limit), spaced evenly in colour positions of the record, at
// most about 1000 frames, and ending where 99.9 % of the escaped counts lie.
// At least two frames.
std::vector<int> BuildFrameList(const engine::ColourMapParams& record, const IterHistogram& counts,
                                int top);

// How many positions a run through n frames plays: 2n - 2 back and forth.
int PlayPositions(int n, bool pingPong);
// The limit shown at play position current.
int FrameLimitAt(const std::vector<int>& list, int current, bool pingPong, bool ascending);

}  // namespace app::tools
