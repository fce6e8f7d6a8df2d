#include "framework/Bitmap.h"

#include <cstring>

#include "framework/MemBitmapImpl.h"

namespace framework {

PaletteEntry IdentityPalette[256];

bool GetIdentityColourTable(ColourTableEntry table[256]) {
  for (int i = 0; i < 256; ++i) {
    const PaletteEntry& entry = IdentityPalette[i];
    table[i] = {entry.blue, entry.green, entry.red, 0};
  }
  return true;
}

void BuildIdentityPalette(PaletteEntry logicalPalette[256]) {
  // Displays have no palette hardware here, so the palette never has to share
  // entries with system colours.
  for (int i = 1; i < 255; ++i) {
    logicalPalette[i] = IdentityPalette[i];
    logicalPalette[i].flags = kPaletteReserved | kPaletteNoCollapse;
  }
  logicalPalette[0] = {0, 0, 0, 0};
  logicalPalette[255] = {255, 255, 255, 0};
  std::memcpy(IdentityPalette, logicalPalette, sizeof IdentityPalette);
}

namespace {

// Blue, green and red of a pixel; table is the colour table for 8-bit bitmaps.
void ReadColour(AbstractBitmap& bitmap, const ColourTableEntry* table, int x, int y,
                double out[3]) {
  const uint8_t* pixel = bitmap.GetPixelAddress(x, y);
  if (table) {
    const ColourTableEntry& entry = table[*pixel];
    out[0] = entry.blue;
    out[1] = entry.green;
    out[2] = entry.red;
  } else {
    out[0] = pixel[0];
    out[1] = pixel[1];
    out[2] = pixel[2];
  }
}

}  // namespace

uint8_t AbstractBitmap::GetPixelIndex(int x, int y) {
  return *GetPixelAddress(x, y);
}

uint8_t* AbstractBitmap::GetPixelRGB(uint8_t out[4], int x, int y) {
  double colour[3];
  ReadColour(*this, bytesPerPixel == 1 ? GetColourTable() : nullptr, x, y, colour);
  for (int i = 0; i < 3; ++i) out[i] = uint8_t(colour[i]);
  out[3] = 0;
  return out;
}

double* AbstractBitmap::GetPixelRGBDouble(double out[4], int x, int y) {
  ReadColour(*this, bytesPerPixel == 1 ? GetColourTable() : nullptr, x, y, out);
  out[3] = 0;
  return out;
}

uint8_t* AbstractBitmap::GetPixelBilinear(uint8_t out[4], double x, double y) {
  // The colour table is fetched once: in palette mode each fetch refills it.
  const ColourTableEntry* table = bytesPerPixel == 1 ? GetColourTable() : nullptr;
  const int ix = int(x);
  const int iy = int(y);
  const double u = x - ix;
  const double v = y - iy;
  double sum[3] = {0, 0, 0};
  auto add = [&](int px, int py, double weight) {
    double colour[3];
    ReadColour(*this, table, px, py, colour);
    for (int i = 0; i < 3; ++i) sum[i] += colour[i] * weight;
  };
  add(ix, iy, (1 - u) * (1 - v));
  if (u > 0) {
    add(ix + 1, iy, u * (1 - v));
    if (v > 0) add(ix + 1, iy + 1, u * v);
  }
  if (v > 0) add(ix, iy + 1, (1 - u) * v);
  for (int i = 0; i < 3; ++i) out[i] = uint8_t(sum[i] + 0.5);
  out[3] = 0;
  return out;
}

void AbstractBitmap::SetPixelRGB(int x, int y, uint8_t blue, uint8_t green, uint8_t red) {
  if (bytesPerPixel < 3) return;  // three bytes would run past an 8-bit pixel
  uint8_t* pixel = GetPixelAddress(x, y);
  pixel[0] = blue;
  pixel[1] = green;
  pixel[2] = red;
}

void AbstractBitmap::CopyTo(AbstractBitmap* destination) {
  CopyRect(destination, 0, 0, width, height, 0, 0);
}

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
