// Reelplay's room: the zoom-movie player's reader, keyframe bitmaps, frame
// decoders, settings and tween renderer, without any window. The player
// program builds its windows on it.
//
// NoGdiBitmap is a keyframe: pixels in plain memory and nothing else, so that
// a movie of many hundreds of keyframes costs only its pixel memory.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "framework/AbstractBitmap.h"

namespace player {

// The largest keyframe a movie may have: what one view of the explorer can
// show, as its documents are limited.
inline constexpr int kMaxKeyframeSide = 16384;
inline constexpr int64_t kMaxKeyframePixels = int64_t(1) << 25;

class NoGdiBitmap : public framework::AbstractBitmap {
 public:
  // The largest pixel buffer Create makes: the format's 32-bit size field.
  static constexpr uint64_t kMaxPixelBytes = INT32_MAX;

  NoGdiBitmap();

  void Free() override { pixels_.reset(); }
  void Release() override { Free(); }
  bool IsValid() const override { return pixels_ != nullptr; }
  // With exactly that size and depth already, true at once and the pixels
  // kept; otherwise black pixels of 1, 3 or 4 bytes each. Fails, leaving the
  // bitmap invalid, for sizes of 0 or less, other depths, and a stride or
  // buffer beyond kMaxPixelBytes.
  bool Create(int width, int height, int bytesPerPixel) override;
  uint8_t* GetRow(int y) override { return pixels_.get() + std::ptrdiff_t(y) * stride; }
  uint8_t* GetPixelAddress(int x, int y) override {
    return GetRow(y) + std::ptrdiff_t(x) * bytesPerPixel;
  }
  const uint8_t* GetRow(int y) const { return pixels_.get() + std::ptrdiff_t(y) * stride; }
  // Blue, green and red of up to 256 entries; the fourth byte becomes 0.
  void SetColourTable(const framework::ColourTableEntry* entries, int count) override;
  // 256 entries, all black until a table is set.
  const framework::ColourTableEntry* GetColourTable() override { return colourTable_; }
  const framework::ColourTableEntry* GetColourTable() const { return colourTable_; }
  void Clear() override;

  // Exchanges bytes 0 and 2 of every pixel of 3 or 4 bytes (blue-green-red
  // to red-green-blue and back); nothing for 8-bit pixels.
  void SwapRedBlue();

  int stride = 0;  // bytes from one row to the next, a multiple of 4

 private:
  struct FreePixels {
    void operator()(uint8_t* pixels) const { std::free(pixels); }
  };

  std::unique_ptr<uint8_t, FreePixels> pixels_;
  framework::ColourTableEntry colourTable_[256];
};

}  // namespace player
