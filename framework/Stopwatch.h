// The seconds clock and the Stopwatch that measures calculation and rendering
// time, with pausing and with long gaps between samples left out.
#pragma once

namespace framework {

// Seconds from the monotonic clock (or the clock a test installed). Safe on
// any thread, before main and during static destruction.
double GetSeconds();

// Replaces the clock behind GetSeconds (tests); null restores the monotonic one.
using SecondsClock = double (*)();
void SetSecondsClock(SecondsClock clock);

class Stopwatch {
 public:
  // Starts running at 0 elapsed seconds.
  Stopwatch();
  // When label is set, reports the elapsed time under it through DebugPrint.
  ~Stopwatch();

  // Elapsed seconds. While running, a gap since the previous sample longer
  // than maxGap (when maxGap > 0) is left out entirely.
  double GetElapsed();
  // Continues from the given elapsed time, paused or running.
  void SetElapsed(double seconds);
  void Pause();
  void Resume();

  double start;         // running: the clock at elapsed 0; paused: the frozen elapsed time
  double last;          // the clock at the latest sample
  double excluded = 0;  // total of the gaps left out
  double maxGap = 0;    // longest gap that still counts; 0 or less: every gap counts
  bool paused = false;
  const char* label = nullptr;
};

}  // namespace framework
