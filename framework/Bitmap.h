// The bitmap handle the program creates and holds. It owns its implementation
// and passes the pixel operations to it; after Release, or without an
// implementation, every call does nothing and returns false, null or 0.
#pragma once

#include <memory>

#include "framework/AbstractBitmap.h"

namespace framework {

class Bitmap : public AbstractBitmap {
 public:
  Bitmap();
  ~Bitmap() override;

  void Free() override;
  // Deletes the implementation: the handle stays empty for good.
  void Release() override;
  bool IsValid() const override;
  // Takes the implementation's width, height and bytesPerPixel on success.
  bool Create(int width, int height, int bytesPerPixel) override;
  uint8_t* GetRow(int y) override;
  uint8_t* GetPixelAddress(int x, int y) override;
  void SetColourTable(const ColourTableEntry* entries, int count) override;
  const ColourTableEntry* GetColourTable() override;
  void Clear() override;
  const BitmapInfo* GetBitmapInfo() override;
  void SetPaletteMode(bool on) override;

 private:
  std::unique_ptr<AbstractBitmap> impl_;
};

}  // namespace framework
