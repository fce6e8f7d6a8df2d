// The program's pictures: bitmaps whose pixels the program writes directly
// (the calculation workers paint finished blocks straight into the view's
// bitmap) and that are drawn, scaled, rotated and saved as BMP files.
//
// AbstractBitmap is the interface every part uses; Bitmap is the handle the
// program creates and holds, owning an implementation with the pixel memory.
// Pixels are 1 byte (an index into the 256-entry colour table), 3 bytes (blue,
// green, red) or 4 bytes (blue, green, red, unused). (0, 0) is the top-left
// pixel and row 0 the top row; a row takes (bytesPerPixel x width + 3) rounded
// down to a multiple of 4 bytes. Nothing outside the implementation may assume
// how rows follow each other in memory: use GetRow for each row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace framework {

// One entry of a colour table, as BMP files store it.
struct ColourTableEntry {
  uint8_t blue = 0;
  uint8_t green = 0;
  uint8_t red = 0;
  uint8_t unused = 0;
  bool operator==(const ColourTableEntry&) const = default;
};
static_assert(sizeof(ColourTableEntry) == 4);

// One entry of the IdentityPalette.
struct PaletteEntry {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  uint8_t flags = 0;  // kPaletteReserved, kPaletteNoCollapse
};
static_assert(sizeof(PaletteEntry) == 4);
inline constexpr uint8_t kPaletteReserved = 0x01;
inline constexpr uint8_t kPaletteNoCollapse = 0x04;

// The 40-byte information header of a BMP file (little-endian in the file).
struct BitmapInfoHeader {
  uint32_t size = 40;
  int32_t width = 0;
  int32_t height = 0;  // positive: rows stored bottom-up
  uint16_t planes = 1;
  uint16_t bitCount = 0;
  uint32_t compression = 0;  // 0 none, 1 run-length coded 8-bit
  uint32_t sizeImage = 0;
  int32_t xPelsPerMeter = 0;
  int32_t yPelsPerMeter = 0;
  uint32_t clrUsed = 0;
  uint32_t clrImportant = 0;
};
static_assert(sizeof(BitmapInfoHeader) == 40);

// The pixel format of a bitmap: its header and its colour table.
struct BitmapInfo {
  BitmapInfoHeader header;
  ColourTableEntry colours[256];
};

// A rectangle of pixels; right and bottom exclusive.
struct PixelRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

struct PixelPoint {
  int x = 0;
  int y = 0;
  bool operator==(const PixelPoint&) const = default;
};

// The program's colours for 8-bit pictures: the colour Parts write them, and
// the colour table of every 8-bit bitmap in palette mode follows them. Used
// on the user-interface thread only.
extern PaletteEntry IdentityPalette[256];

// The IdentityPalette as a colour table (blue, green, red, 0); always true.
bool GetIdentityColourTable(ColourTableEntry table[256]);

// Makes the palette the display uses from the IdentityPalette and writes it
// back into it: the whole palette belongs to the program, so entries 1 to 254
// are the program's colours (reserved, no-collapse) and entries 0 and 255 are
// black and white.
void BuildIdentityPalette(PaletteEntry logicalPalette[256]);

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

// The bitmap handle the program creates and holds. It owns its implementation
// and passes the pixel operations to it; after Release, or without an
// implementation, every call does nothing and returns false, null or 0.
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
