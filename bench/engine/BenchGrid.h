// A 1920 x 1080 grid of the classic set's default view at cap 400, as the
// painting and chunk benchmarks use it: realistic runs, boundaries and
// inside areas.
#pragma once

#include <cstdint>
#include <vector>

namespace benchgrid {

inline constexpr int kWidth = 1920;
inline constexpr int kHeight = 1080;
inline constexpr int kCap = 400;

// Cells as the grid stores them: count << 1, or ~cap << 1 inside.
inline std::vector<int16_t> DefaultViewCells() {
  std::vector<int16_t> cells(size_t(kWidth) * kHeight);
  const double step = 4.2 / kHeight;
  for (int y = 0; y < kHeight; ++y) {
    const double ci = 2.1 - y * step;
    for (int x = 0; x < kWidth; ++x) {
      const double cr = -0.75 - kWidth / 2 * step + x * step;
      double zr = 0, zi = 0;
      int n = 0;
      while (n < kCap && zr * zr + zi * zi < 4.0) {
        const double t = zr * zr - zi * zi + cr;
        zi = 2 * zr * zi + ci;
        zr = t;
        ++n;
      }
      const int value = n >= kCap ? ~kCap : n;
      cells[size_t(y) * kWidth + size_t(x)] = int16_t(value * 2);
    }
  }
  return cells;
}

}  // namespace benchgrid
