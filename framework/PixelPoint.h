// One pixel position of a bitmap.
#pragma once

namespace framework {

struct PixelPoint {
  int x = 0;
  int y = 0;
  bool operator==(const PixelPoint&) const = default;
};

}  // namespace framework
