/*
 * Forwards pixel storage calls to a MemBitmapImpl made with the handle, testing the pointer each
 * time because Release empties it for good. The handle keeps its own copies of the size, format
 * and palette flag.
 */
#include "framework/Bitmap.h"

#include "framework/MemBitmapImpl.h"

namespace framework {

Bitmap::Bitmap() : impl_(std::make_unique<MemBitmapImpl>()) {}

Bitmap::~Bitmap() = default;

void Bitmap::Free() {
  if (impl_) impl_->Free();
}

void Bitmap::Release() {
  impl_.reset();
}

bool Bitmap::IsValid() const {
  return impl_ && impl_->IsValid();
}

bool Bitmap::Create(int newWidth, int newHeight, int newBytesPerPixel) {
  if (!impl_ || !impl_->Create(newWidth, newHeight, newBytesPerPixel)) return false;
  // Inherited code such as CopyRect runs on the handle and reads these fields here, so they must
  // match the implementation. A failed Create leaves them as they were.
  width = impl_->width;
  height = impl_->height;
  bytesPerPixel = impl_->bytesPerPixel;
  return true;
}

uint8_t* Bitmap::GetRow(int y) {
  return impl_ ? impl_->GetRow(y) : nullptr;
}

uint8_t* Bitmap::GetPixelAddress(int x, int y) {
  return impl_ ? impl_->GetPixelAddress(x, y) : nullptr;
}

void Bitmap::SetColourTable(const ColourTableEntry* entries, int count) {
  if (impl_) impl_->SetColourTable(entries, count);
}

const ColourTableEntry* Bitmap::GetColourTable() {
  return impl_ ? impl_->GetColourTable() : nullptr;
}

void Bitmap::Clear() {
  if (impl_) impl_->Clear();
}

const BitmapInfo* Bitmap::GetBitmapInfo() {
  return impl_ ? impl_->GetBitmapInfo() : nullptr;
}

void Bitmap::SetPaletteMode(bool on) {
  paletteMode = on;
  if (impl_) impl_->SetPaletteMode(on);
}

}  // namespace framework
