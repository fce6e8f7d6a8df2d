// The fastest time of each of a few alternatives timed in turn. A benchmark
// iteration runs every alternative once, one right after the other, so each
// meets the machine in the same state; each keeps its fastest run, the one
// least disturbed by the rest of the machine. Short runs (a few microseconds)
// are rarely interrupted, so the fastest of many is close to the undisturbed
// time even on a busy machine.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <limits>

namespace bench {

template <int Count>
class SideBySide {
 public:
  // Runs `run` as alternative `which`; returns its time in seconds.
  template <class F>
  double Time(int which, F&& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    fastest_[which] = std::min(fastest_[which], seconds);
    return seconds;
  }

  double Fastest(int which) const { return fastest_[which]; }

 private:
  std::array<double, Count> fastest_ = MakeInfinite();

  static std::array<double, Count> MakeInfinite() {
    std::array<double, Count> times;
    times.fill(std::numeric_limits<double>::infinity());
    return times;
  }
};

}  // namespace bench
