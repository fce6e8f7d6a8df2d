/*
 * Keeps a keyframe's pixels in one zeroed heap block with rows padded to 4 bytes. Create sets the
 * size fields that the other methods' loops rely on.
 */
#include "player/NoGdiBitmap.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace player {

NoGdiBitmap::NoGdiBitmap() = default;

bool NoGdiBitmap::Create(int newWidth, int newHeight, int newBytesPerPixel) {
  if (IsValid() && newWidth == width && newHeight == height && newBytesPerPixel == bytesPerPixel) {
    return true;
  }
  Free();
  // Cleared before the checks, so a failed Create leaves no size without pixels behind it.
  width = height = bytesPerPixel = stride = 0;
  if (newWidth <= 0 || newHeight <= 0 ||
      (newBytesPerPixel != 1 && newBytesPerPixel != 3 && newBytesPerPixel != 4)) {
    return false;
  }
  // Rounds up to a multiple of 4: 5 pixels of 3 bytes take 15, so the stride is 16.
  const uint64_t newStride = (uint64_t(newWidth) * uint64_t(newBytesPerPixel) + 3) & ~uint64_t(3);
  // Dividing the limit avoids an overflowing product, and also ensures that the stride fits an
  // int.
  if (newStride > kMaxPixelBytes / uint64_t(newHeight)) return false;
  pixels_.reset(static_cast<uint8_t*>(std::calloc(size_t(newHeight), size_t(newStride))));
  if (!pixels_) return false;
  width = newWidth;
  height = newHeight;
  bytesPerPixel = newBytesPerPixel;
  stride = int(newStride);
  return true;
}

void NoGdiBitmap::SetColourTable(const framework::ColourTableEntry* entries, int count) {
  // Entries past count keep their earlier colours.
  count = std::clamp(count, 0, 256);
  for (int i = 0; i < count; ++i) {
    colourTable_[i] = {entries[i].blue, entries[i].green, entries[i].red, 0};
  }
}

void NoGdiBitmap::Clear() {
  if (IsValid()) std::memset(pixels_.get(), 0, size_t(stride) * size_t(height));
}

void NoGdiBitmap::SwapRedBlue() {
  if (!IsValid() || bytesPerPixel < 3) return;
  for (int y = 0; y < height; ++y) {
    uint8_t* pixel = GetRow(y);
    for (int x = 0; x < width; ++x, pixel += bytesPerPixel) std::swap(pixel[0], pixel[2]);
  }
}

}  // namespace player
