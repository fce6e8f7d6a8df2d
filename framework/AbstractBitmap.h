// The program's pictures: bitmaps whose pixels the program writes directly
// (the calculation workers paint finished blocks straight into the view's
// bitmap) and that are drawn, scaled, rotated and saved as BMP files.
//
// AbstractBitmap is the interface every part uses (Bitmap.h holds the handle
// the program creates).
// Pixels are 1 byte (an index into the 256-entry colour table), 3 bytes (blue,
// green, red) or 4 bytes (blue, green, red, unused). (0, 0) is the top-left
// pixel and row 0 the top row; a row takes (bytesPerPixel x width + 3) rounded
// down to a multiple of 4 bytes. Nothing outside the implementation may assume
// how rows follow each other in memory: use GetRow for each row.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/BitmapInfo.h"
#include "framework/ColourTableEntry.h"
#include "framework/PixelPoint.h"
#include "framework/PixelRect.h"

namespace framework {

class AbstractBitmap {
 public:
  AbstractBitmap() = default;
  AbstractBitmap(const AbstractBitmap&) = delete;
  AbstractBitmap& operator=(const AbstractBitmap&) = delete;
  virtual ~AbstractBitmap() = default;

  // Releases the pixels; the bitmap becomes invalid.
  virtual void Free() = 0;
  // Gives up the implementation for good (see Bitmap).
  virtual void Release() = 0;
  virtual bool IsValid() const = 0;
  // Makes black pixels of that size. With the size and format unchanged the
  // pixels and their contents are kept.
  virtual bool Create(int width, int height, int bytesPerPixel) = 0;
  // No bounds checks: callers stay inside the bitmap.
  virtual uint8_t* GetRow(int y) = 0;
  virtual uint8_t* GetPixelAddress(int x, int y) = 0;
  // The byte at the pixel (the index of an 8-bit bitmap).
  virtual uint8_t GetPixelIndex(int x, int y);
  // Blue, green and red of count entries (at most 256) into the colour table.
  virtual void SetColourTable(const ColourTableEntry* entries, int count) = 0;
  // The 256 colour-table entries, following the IdentityPalette in palette mode.
  virtual const ColourTableEntry* GetColourTable() = 0;
  // Blue, green, red and 0 of the pixel (through the colour table for 8-bit).
  virtual uint8_t* GetPixelRGB(uint8_t out[4], int x, int y);
  virtual double* GetPixelRGBDouble(double out[4], int x, int y);
  // The colour at a point between pixel centres, weighted over the (up to)
  // four pixels around it, rounded. Pixels with zero weight are not read, so
  // integer coordinates on the last row or column stay inside the bitmap.
  virtual uint8_t* GetPixelBilinear(uint8_t out[4], double x, double y);
  // Writes blue, green and red at a pixel of a true-colour bitmap.
  virtual void SetPixelRGB(int x, int y, uint8_t blue, uint8_t green, uint8_t red);
  // CopyRect of the whole bitmap to (0, 0) of the destination.
  virtual void CopyTo(AbstractBitmap* destination);
  // Copies the w x h rectangle at (sx, sy) to (dx, dy) of the destination,
  // clipped to both bitmaps. Both must be 8-bit or both true colour; only the
  // first three bytes of a 4-byte pixel are written.
  virtual void CopyRect(AbstractBitmap* destination, int dx, int dy, int w, int h, int sx, int sy);
  // Fills the bitmap with black (index 0 for 8-bit).
  virtual void Clear() = 0;
  // The pixel format; null when the bitmap has none.
  virtual const BitmapInfo* GetBitmapInfo() { return nullptr; }
  virtual void SetPaletteMode(bool on) { paletteMode = on; }

  // Blits (Blits.cpp). This bitmap is the source; all arithmetic is 16.16
  // fixed point with 64-bit intermediates.

  // Draws this bitmap into the destination (same size and format) rotated by
  // angle radians about (cx, cy); what the picture does not cover is black.
  void RotateInto(AbstractBitmap* destination, double cx, double cy, double angle);
  // Draws this bitmap (w x h) into the parallelogram with the given corners of
  // the destination (same size and format); the rest of the destination is
  // black.
  void AffineBlit(AbstractBitmap* destination, PixelPoint topLeft, PixelPoint topRight,
                  PixelPoint bottomLeft, PixelPoint bottomRight, int w, int h);
  // One destination row of AffineBlit: pixels xl to xr - 1 of the row come from
  // the source position (u, v), stepping by (du, dv) per pixel; the rest of the
  // row is black.
  void RotateScan(AbstractBitmap* destination, int xl, int xr, int row, int64_t u, int64_t v,
                  int64_t du, int64_t dv);
  // Copies this bitmap (sw x sh, its own size) into the dw x dh rectangle at
  // (dx, dy): CopyRect when the sizes are equal, else ScaleBlit.
  void ScaleInto(AbstractBitmap* destination, int dx, int dy, int dw, int dh, int sw, int sh,
                 const PixelRect* clip);
  // Nearest-neighbour scaling into the dw x dh rectangle at (dx, dy), limited
  // to the clip rectangle when given. A 3-byte source may go into a 4-byte
  // destination; other mixed formats, empty or negative sizes and source
  // sizes beyond this bitmap do nothing.
  void ScaleBlit(AbstractBitmap* destination, int dx, int dy, int dw, int dh, int sw, int sh,
                 const PixelRect* clip);
  // Renders the classic set over x from xLeft to xRight and y from yTop down
  // to yBottom into this 8-bit bitmap (palette index count + 11, 0 inside),
  // guessing pixels whose neighbours agree; returns the seconds taken.
  double TestRender(double xLeft, double xRight, double yTop, double yBottom);

  // Decodes run-length coded 8-bit pixel data (BMP compression 1) into this
  // 8-bit bitmap, the first row being the bottom one; returns the height on
  // success, 0 for data it does not accept (Rle8.cpp).
  int DecodeRle8(const uint8_t* data, size_t length);

  int width = 0;
  int height = 0;
  int bytesPerPixel = 0;
  bool paletteMode = false;  // the colour table follows the IdentityPalette
};

// The escape-time count of the classic set at (x, y), 0 to 50, starting from z
// = (x, y).
int TestIterate(double x, double y);

}  // namespace framework
