/*
 * Holds one heap block of pixels with the header and colour table describing it; the bitmap is
 * valid exactly while that block exists. Creation stores the requested size before checking it, so
 * these fields say nothing about validity after a failure. In palette mode the colour table is a
 * copy, brought up to date when it is asked for.
 */
#include "framework/MemBitmapImpl.h"

#include <cerrno>
#include <cstring>

#include "framework/BitmapCreateFailure.h"
#include "framework/IdentityPalette.h"

namespace framework {

void MemBitmapImpl::Free() {
  bits_.reset();
}

bool MemBitmapImpl::Create(int newWidth, int newHeight, int newBytesPerPixel) {
  // An unchanged size keeps the block and its present pixels, so this path does not blacken them.
  if (IsValid() && newWidth == width && newHeight == height && newBytesPerPixel == bytesPerPixel) {
    return true;
  }
  Free();
  width = newWidth;
  height = newHeight;
  bytesPerPixel = newBytesPerPixel;
  info_ = BitmapInfo();
  info_.header.width = width;
  info_.header.height = height;
  info_.header.bitCount = uint16_t(8 * bytesPerPixel);
  info_.header.clrUsed = bytesPerPixel == 1 ? 256 : 0;
  GetIdentityColourTable(info_.colours);
  if (width <= 0 || height <= 0 ||
      (bytesPerPixel != 1 && bytesPerPixel != 3 && bytesPerPixel != 4)) {
    return false;
  }
  // Rows are padded to a multiple of 4 bytes: 5 pixels of 3 bytes make 15, stored as 16.
  const uint64_t stride = (uint64_t(bytesPerPixel) * uint64_t(width) + 3) & ~uint64_t(3);
  // Dividing instead of multiplying tests the total size without overflow.
  if (stride > uint64_t(PTRDIFF_MAX) / uint64_t(height)) {
    ReportBitmapCreateFailure(ENOMEM);
    return false;
  }
  // calloc: the pixels start black, and untouched pages of a large bitmap
  // cost nothing until they are written.
  bits_.reset(static_cast<uint8_t*>(std::calloc(size_t(height), size_t(stride))));
  const int allocationError = errno;
  stride_ = std::ptrdiff_t(stride);
  if (!IsValid()) ReportBitmapCreateFailure(allocationError ? allocationError : ENOMEM);
  return IsValid();
}

void MemBitmapImpl::SetColourTable(const ColourTableEntry* entries, int count) {
  if (count > 256) count = 256;
  for (int i = 0; i < count; ++i) {
    info_.colours[i] = {entries[i].blue, entries[i].green, entries[i].red, 0};
  }
}

const ColourTableEntry* MemBitmapImpl::GetColourTable() {
  RefreshColourTable();
  return info_.colours;
}

void MemBitmapImpl::RefreshColourTable() {
  if (paletteMode) GetIdentityColourTable(info_.colours);
}

void MemBitmapImpl::Clear() {
  if (IsValid()) std::memset(bits_.get(), 0, size_t(stride_) * size_t(height));
}

}  // namespace framework
