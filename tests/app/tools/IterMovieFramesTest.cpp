/*
 * Checks the arithmetic behind the iteration movie: the slider scales, the list of iteration
 * limits that become frames, and the order in which they play. WalkedFrameList builds the list by
 * visiting each count, and BuildFrameList has to give the same result for fixed and for random
 * histograms. FrameLimitAt then turns a play position into an entry of such a list.
 */
#include "app/tools/IterMovieFrames.h"

#include <gtest/gtest.h>

#include <random>

using namespace app::tools;

namespace app {
namespace {

TEST(IterMovieSliders, SpeedAndAccelerationRoundTrip) {
  EXPECT_DOUBLE_EQ(SliderToSpeed(0), 0.1);
  EXPECT_DOUBLE_EQ(SliderToSpeed(1000), 30.0);
  // The way back has to round to the nearest tick, or a small floating-point error would move the
  // slider by one.
  for (int p : {0, 1, 200, 333, 999, 1000}) EXPECT_EQ(SpeedToSlider(SliderToSpeed(p)), p);
  // The tick of speed 1.
  EXPECT_EQ(SpeedToSlider(1.0), 311);
  for (int p : {100, 550, 1000}) EXPECT_EQ(AccelerationToSlider(SliderToAcceleration(p)), p);
  EXPECT_EQ(AccelerationToSlider(5.5), 550);
}

// The list as the straightforward walk over every count builds it: the
// oracle of the faster search.
std::vector<int> WalkedFrameList(const engine::ColourMapParams& record, const IterHistogram& h,
                                 int top) {
  const int lo = h.smallest;
  const int64_t f = record.Scale(lo), e = record.Scale(top);
  int64_t total = 0, running = 0, cut = top;
  for (int b : h.buckets) total += b;
  // The movie need not follow the last thousandth of the counted pixels, which may be spread over
  // a very long range of counts.
  const int64_t threshold = int64_t(double(total) * 0.999);
  for (int j = 0; j < kIterMovieBuckets; ++j) {
    running += h.buckets[size_t(j)];
    // The cut ends at the start of the last bucket whose running sum is below the threshold. If
    // the first bucket reaches it already, or the histogram is empty, the cut stays at the top.
    if (running < threshold) cut = int64_t(h.bucketWidth) * j;
  }
  cut = std::min<int64_t>(cut, top);
  // Rounded up, so the frame numbers stay below 1000 and fit the list. A range of 2500 gives (2501
  // + 999) / 1000 = 3, and 2500 / 3 = 833 is the highest number.
  const int64_t step = (e - f + 1 + 999) / 1000;
  std::vector<int> list(1002);
  list[0] = lo;
  int64_t n = 0;
  for (int64_t i = lo; i <= cut; ++i) {
    const int64_t v = (record.Scale(int(i)) - f) / step;
    if (v > n) {
      // One count can move the colours by several steps; the frames in between all get that count,
      // so none is left at 0.
      for (int64_t m = n + 1; m <= v; ++m) list[size_t(m)] = int(i);
      n = v;
    }
  }
  // The last frame shows the finished picture, whatever the cut left out. If no step was passed
  // this overwrites the only entry, and the list is rebuilt below with two.
  list[size_t(n)] = top;
  list.resize(size_t(n) + 1);
  if (list.size() < 2) list = {lo, top};
  return list;
}

engine::ColourMapParams Record(double speed, double acceleration, int maximum) {
  engine::ColourMapParams record;
  record.speed = speed;
  record.acceleration = acceleration;
  record.maximumIterations = maximum;
  record.limit = maximum;
  // Prepare comes after the fields are set, and before Scale is used.
  record.Prepare();
  return record;
}

TEST(IterMovieFrameList, TheWorkedCasesOfTheMovieWindow) {
  // Speed 1, linear: one frame per count up to the cut, the last the top.
  IterHistogram h;
  h.smallest = 1;
  h.bucketWidth = 1;
  // The total is 999 and the threshold 998, so the cut falls at 997 and the last entry jumps from
  // there to 999.
  for (int j = 1; j < 1000; ++j) h.buckets[size_t(j)] = 1;
  const std::vector<int> list = BuildFrameList(Record(1.0, 1.0, 1000), h, 999);
  ASSERT_GT(list.size(), 900u);
  for (size_t i = 0; i + 1 < list.size(); ++i) EXPECT_EQ(list[i], int(i) + 1);
  EXPECT_EQ(list.back(), 999);

  // Every escaped count in one bucket: the cut is the top.
  IterHistogram one;
  one.smallest = 5;
  one.bucketWidth = 10;
  // The threshold is 499 and the first bucket already holds 500.
  one.buckets[0] = 500;
  EXPECT_EQ(BuildFrameList(Record(1.0, 1.0, 1000), one, 999),
            WalkedFrameList(Record(1.0, 1.0, 1000), one, 999));

  // Nothing escaped: the two frames of the top.
  IterHistogram none;
  none.smallest = 999;
  EXPECT_EQ(BuildFrameList(Record(1.0, 5.5, 1000), none, 999), (std::vector<int>{999, 999}));
}

TEST(IterMovieFrameList, AgreesWithTheWalkOverEveryCount) {
  // The fixed seed repeats the same trials in each run, so a failure can be reproduced.
  std::mt19937 random(7);
  for (int trial = 0; trial < 40; ++trial) {
    const int maximum = std::uniform_int_distribution<int>(50, 200000)(random);
    const double speed = SliderToSpeed(std::uniform_int_distribution<int>(0, 1000)(random));
    const double acceleration =
        SliderToAcceleration(std::uniform_int_distribution<int>(100, 1000)(random));
    IterHistogram h;
    h.smallest = std::uniform_int_distribution<int>(0, maximum / 10)(random);
    // The added 1 makes the buckets together reach past the maximum, so no count lies beyond the
    // last one.
    h.bucketWidth = std::max(1, maximum / kIterMovieBuckets + 1);
    // About one bucket in fifty is filled, which leaves long empty stretches and puts the cut in
    // different places.
    for (int& bucket : h.buckets) bucket = int(random() % 50 == 0 ? random() % 1000 : 0);
    const engine::ColourMapParams record = Record(speed, acceleration, maximum);
    SCOPED_TRACE(testing::Message() << "maximum " << maximum << " speed " << speed
                                    << " acceleration " << acceleration);
    EXPECT_EQ(BuildFrameList(record, h, maximum - 1), WalkedFrameList(record, h, maximum - 1));
  }
}

TEST(IterMovieFrameList, PlayPositionsRunDownAndBackUp) {
  const std::vector<int> list = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
  // Down and back again is 2 * 10 - 2: the shallowest frame is the turning point and shows once,
  // and the deepest is not repeated at the end, as the next round starts with it.
  EXPECT_EQ(PlayPositions(10, true), 18);
  EXPECT_EQ(PlayPositions(10, false), 10);
  // The default direction: the deepest limit first, back down, then up.
  std::vector<int> shown;
  // Position 9 reaches entry 0 with limit 10, and position 10 is already on the way up at entry 1
  // with limit 11.
  for (int k = 0; k < 18; ++k) shown.push_back(FrameLimitAt(list, k, true, false));
  EXPECT_EQ(shown, (std::vector<int>{19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 11, 12, 13, 14, 15, 16,
                                     17, 18}));
  EXPECT_EQ(FrameLimitAt(list, 0, false, false), 19);
  EXPECT_EQ(FrameLimitAt(list, 9, false, false), 10);
  // With the last flag set the order starts from the shallow end.
  EXPECT_EQ(FrameLimitAt(list, 0, true, true), 10);
}

}  // namespace
}  // namespace app
