// Prints where each pixel of RotateInto's result came from, for
// rotation_model.py: "x,y" per pixel, "-" for black, one row per line.
// Built on request only: ninja -C build rotation_dump
#include <cstdio>
#include <cstdlib>

#include "framework/Bitmap.h"

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  const int width = std::atoi(argv[1]), height = std::atoi(argv[2]);
  const double angle = std::atof(argv[3]);
  framework::Bitmap source, target;
  if (!source.Create(width, height, 4) || !target.Create(width, height, 4)) return 1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = source.GetPixelAddress(x, y);
      p[0] = uint8_t(x + 1), p[1] = uint8_t(y + 1), p[2] = 1;
    }
  }
  source.RotateInto(&target, width * 0.5, height * 0.5, angle);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = target.GetPixelAddress(x, y);
      if (p[2] == 0) {
        std::printf("-");
      } else {
        std::printf("%d,%d", p[0] - 1, p[1] - 1);
      }
      std::putchar(x + 1 < width ? ' ' : '\n');
    }
  }
  return 0;
}
