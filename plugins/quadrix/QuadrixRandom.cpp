#include "plugins/quadrix/QuadrixRandom.h"

#include <chrono>

namespace quadrix {

QuadrixRandom& QuadrixRandom::Instance() {
  static QuadrixRandom generator;
  return generator;
}

void QuadrixRandom::SeedFromClock() {
  const auto tick = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  Seed(std::uint32_t(tick.count()));
}

int QuadrixRandom::Next() {
  // A linear congruential step; its low bits are weak, so the 15 bits come
  // from the top half.
  state_ = state_ * 1103515245u + 12345u;
  return int((state_ >> 16) & kMax);
}

}  // namespace quadrix
