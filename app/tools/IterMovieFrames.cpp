/*
 * Holds the pure calculations behind iteration movies: slider positions to settings and back, a
 * histogram to a list of frame limits, and a play position to one of those limits. The list is
 * stored in rising order, and FrameLimitAt alone decides in which direction it is read.
 */
#include "app/tools/IterMovieFrames.h"

#include <algorithm>
#include <cmath>

namespace app::tools {

double SliderToSpeed(int position) {
  // The cube gives low speeds more of the slider: 0 is 0.1, 500 is about 3.84 and 1000 is 30.
  const double p = position / 1000.0;
  return p * p * p * 29.9 + 0.1;
}

int SpeedToSlider(double speed) {
  return int(std::cbrt((speed - 0.1) / 29.9) * 1000 + 0.5);
}

double SliderToAcceleration(int position) {
  return position / 100.0;
}

int AccelerationToSlider(double acceleration) {
  return int(acceleration * 100);
}

std::vector<int> BuildFrameList(const engine::ColourMapParams& record, const IterHistogram& counts,
                                int top) {
  const int lo = counts.smallest;
  const int64_t first = record.Scale(lo);
  const int64_t end = record.Scale(top);
  int64_t total = 0;
  for (int bucket : counts.buckets) total += bucket;
  const int64_t threshold = int64_t(double(total) * 0.999);
  int64_t cut = top;
  int64_t running = 0;
  for (int j = 0; j < int(counts.buckets.size()); ++j) {
    running += counts.buckets[size_t(j)];
    // Ends as the lower edge of the last bucket whose running sum is still below the threshold.
    // With width 10, sums 400, 900, 1000 and threshold 999, that is 10. If the first bucket
    // already reaches the threshold, cut stays at top.
    if (running < threshold) cut = int64_t(counts.bucketWidth) * j;
  }
  cut = std::min<int64_t>(cut, top);
  // Rounds up, so a span of 2500 positions gives step 3 and the frame count stays within the
  // maximum.
  const int64_t step = std::max<int64_t>((end - first + 1 + 999) / 1000, 1);

  // Frame m shows the first count whose colour position lies m steps past
  // the first; positions grow with the count, so each is found by halving
  // instead of walking every count up to the cut.
  const auto stepsPast = [&](int64_t i) { return (record.Scale(int(i)) - first) / step; };
  const int n =
      cut >= lo ? int(std::clamp<int64_t>(stepsPast(cut), 0, kMaxIterMovieFrames - 1)) : 0;
  std::vector<int> list(size_t(n) + 1);
  list[0] = lo;
  for (int m = 1; m <= n; ++m) {
    // cut lies at least n steps past the first count, so the search finds a match for each m. A
    // count that jumps several steps appears several times.
    int64_t low = lo, high = cut;
    while (low < high) {
      const int64_t mid = low + (high - low) / 2;
      if (stepsPast(mid) >= m) {
        high = mid;
      } else {
        low = mid + 1;
      }
    }
    list[size_t(m)] = int(low);
  }
  // The last frame shows top even though the even spacing ended at cut.
  list[size_t(n)] = top;
  if (list.size() < 2) list = {lo, top};
  return list;
}

int PlayPositions(int n, bool pingPong) {
  // The two end frames are not repeated at the turns: 5 frames give 8 positions.
  return pingPong ? 2 * n - 2 : n;
}

int FrameLimitAt(const std::vector<int>& list, int current, bool pingPong, bool ascending) {
  // The list must not be empty. On the way back positions are mirrored: with 5 frames, position 5
  // becomes 8 - 5 = 3, which is index 1 in a falling run.
  const int n = int(list.size());
  int k = current;
  if (k >= n) k = PlayPositions(n, pingPong) - k;
  k = std::clamp(k, 0, n - 1);
  return ascending ? list[size_t(k)] : list[size_t(n - 1 - k)];
}

}  // namespace app::tools
