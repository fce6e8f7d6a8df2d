/*
 * Measures elapsed time as the distance between the clock and a movable start, so leaving time out
 * means moving start forward. GetElapsed also takes a sample, so how often it is called decides
 * what counts as a gap.
 */
#include "framework/Stopwatch.h"

#include <atomic>

#include "framework/DebugPrint.h"
#include "framework/NumberText.h"
#include "platform/Clock.h"

namespace framework {

namespace {
constinit std::atomic<SecondsClock> g_clock{nullptr};
}  // namespace

double GetSeconds() {
  const SecondsClock clock = g_clock.load(std::memory_order_acquire);
  return clock ? clock() : platform::MonotonicSeconds();
}

void SetSecondsClock(SecondsClock clock) {
  g_clock.store(clock, std::memory_order_release);
}

Stopwatch::Stopwatch() : start(GetSeconds()), last(start) {}

Stopwatch::~Stopwatch() {
  if (label) DebugPrint("%s sec for '%s'\n", FormatFixed(GetElapsed(), 6).c_str(), label);
}

double Stopwatch::GetElapsed() {
  const double now = GetSeconds();
  if (paused) {
    last = now;
    return start;
  }
  // With start 0, last 10, maxGap 5 and now 30, the gap of 20 moves start to 20 and the result
  // stays 10.
  if (maxGap > 0 && now - last > maxGap) {
    start += now - last;
    excluded += now - last;
  }
  last = now;
  return now - start;
}

void Stopwatch::SetElapsed(double seconds) {
  last = GetSeconds();
  start = paused ? seconds : last - seconds;
}

void Stopwatch::Pause() {
  if (paused) return;
  start = GetElapsed();
  paused = true;
}

void Stopwatch::Resume() {
  if (!paused) return;
  // Renewing last keeps the pause from counting as a gap at the next sample.
  last = GetSeconds();
  start = last - start;
  paused = false;
}

}  // namespace framework
