// The random numbers of Quadrix's Randomize: a generator of 0 to 32767, one
// per loaded plug-in. User-interface thread only.
#pragma once

#include <cstdint>

namespace quadrix {

class QuadrixRandom {
 public:
  static constexpr int kMax = 32767;

  // The one generator of the plug-in.
  static QuadrixRandom& Instance();

  void Seed(std::uint32_t seed) { state_ = seed; }
  // From the millisecond tick of the monotonic clock.
  void SeedFromClock();
  // 0 to kMax.
  int Next();

 private:
  std::uint32_t state_ = 1;
};

}  // namespace quadrix
