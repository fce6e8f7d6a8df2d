/*
 * Drives Stopwatch with a clock that moves only when a test adds to g_now, so elapsed times are
 * exact and no test has to sleep. The fixture installs that clock before a watch is made and takes
 * it out afterwards; the last test runs without the fixture, on the real clock.
 */
#include "framework/Stopwatch.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/DebugOutput.h"

namespace framework {

namespace {

double g_now = 0;
double FakeClock() {
  return g_now;
}

std::string g_captured;
void Capture(const char* text, size_t length) {
  g_captured.append(text, length);
}

class StopwatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_now = 100;
    SetSecondsClock(FakeClock);
  }
  void TearDown() override { SetSecondsClock(nullptr); }
};

TEST_F(StopwatchTest, LongGapsBetweenSamplesAreLeftOut) {
  Stopwatch watch;
  watch.maxGap = 3;
  g_now += 2;
  EXPECT_DOUBLE_EQ(watch.GetElapsed(), 2);
  g_now += 5;
  // The gap of 5 is above maxGap, so it is left out whole, not shortened to 3, and is added to
  // excluded.
  EXPECT_DOUBLE_EQ(watch.GetElapsed(), 2);
  EXPECT_DOUBLE_EQ(watch.excluded, 5);
  g_now += 3;  // exactly maxGap still counts
  EXPECT_DOUBLE_EQ(watch.GetElapsed(), 5);
}

TEST_F(StopwatchTest, EveryGapCountsWithoutMaxGap) {
  Stopwatch watch;
  g_now += 1000;
  EXPECT_DOUBLE_EQ(watch.GetElapsed(), 1000);
  EXPECT_DOUBLE_EQ(watch.excluded, 0);
}

TEST_F(StopwatchTest, PausedTimeIsNotCounted) {
  Stopwatch watch;
  g_now += 4;
  watch.Pause();
  EXPECT_TRUE(watch.paused);
  g_now += 50;
  EXPECT_DOUBLE_EQ(watch.GetElapsed(), 4);
  watch.Pause();  // pausing twice changes nothing
  watch.Resume();
  g_now += 1;
  EXPECT_DOUBLE_EQ(watch.GetElapsed(), 5);
}

TEST_F(StopwatchTest, SetElapsedContinuesFromTheValue) {
  Stopwatch watch;
  watch.Pause();
  watch.SetElapsed(10);
  g_now += 7;
  // The 7 seconds before this do not count: 10 + 2 = 12.
  watch.Resume();
  g_now += 2;
  EXPECT_DOUBLE_EQ(watch.GetElapsed(), 12);
  watch.SetElapsed(1);  // while running
  g_now += 1;
  EXPECT_DOUBLE_EQ(watch.GetElapsed(), 2);
}

TEST_F(StopwatchTest, PausedGapsDoNotCountAgainstMaxGap) {
  // A work unit starts paused at 0 with maxGap 3.
  Stopwatch watch;
  watch.Pause();
  watch.SetElapsed(0);
  watch.maxGap = 3;
  g_now += 60;
  // The 60 seconds passed while paused, so they are neither elapsed nor excluded.
  watch.Resume();
  g_now += 1;
  EXPECT_DOUBLE_EQ(watch.GetElapsed(), 1);
  EXPECT_DOUBLE_EQ(watch.excluded, 0);
}

TEST_F(StopwatchTest, LabelledWatchReportsOnDestruction) {
  g_captured.clear();
  platform::SetDebugOutputHook(Capture);
  {
    Stopwatch watch;
    watch.label = "render";
    g_now += 1.5;
  }
  {
    Stopwatch silent;
    g_now += 1;
  }
  // Both watches have ended with their blocks by now; the hook must stay until then, as the report
  // comes from the destructor. The one without a label adds nothing.
  platform::SetDebugOutputHook(nullptr);
  EXPECT_EQ(g_captured, "1.500000 sec for 'render'\r\n");
}

// Two calls in a row may return the same value, so the loop waits for the clock's next step.
TEST(Seconds, MonotonicClockAdvances) {
  const double first = GetSeconds();
  double second = GetSeconds();
  while (second == first) second = GetSeconds();
  EXPECT_GT(second, first);
}

}  // namespace

}  // namespace framework
