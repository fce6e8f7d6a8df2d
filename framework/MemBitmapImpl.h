// The implementation behind Bitmap: pixels in zeroed heap memory of its own,
// rows stored top-down, with the 40-byte BMP header and 256-entry colour
// table that describe them. Made only by Bitmap.
#pragma once

#include <cstdlib>
#include <memory>

#include "framework/AbstractBitmap.h"

namespace framework {

class MemBitmapImpl : public AbstractBitmap {
 public:
  MemBitmapImpl() = default;

  void Free() override;
  void Release() override { Free(); }
  bool IsValid() const override { return bits_ != nullptr; }
  // Refuses sizes of 0 or less and pixel sizes other than 1, 3 and 4 bytes.
  // The colour table starts as the IdentityPalette whatever the pixel size.
  bool Create(int width, int height, int bytesPerPixel) override;
  uint8_t* GetRow(int y) override { return bits_.get() + std::ptrdiff_t(y) * stride_; }
  uint8_t* GetPixelAddress(int x, int y) override {
    return GetRow(y) + std::ptrdiff_t(x) * bytesPerPixel;
  }
  void SetColourTable(const ColourTableEntry* entries, int count) override;
  const ColourTableEntry* GetColourTable() override;
  void Clear() override;
  const BitmapInfo* GetBitmapInfo() override { return &info_; }

  // In palette mode, refills the colour table from the IdentityPalette.
  void RefreshColourTable();

 private:
  struct FreeBits {
    void operator()(uint8_t* bits) const { std::free(bits); }
  };

  std::unique_ptr<uint8_t, FreeBits> bits_;
  std::ptrdiff_t stride_ = 0;
  BitmapInfo info_;
};

}  // namespace framework
