/*
 * Checks bitmap creation and release, row layout, palette lookup, pixel access, bilinear sampling
 * and clipped copying. Most tests write known pixels, run one operation and compare bytes with
 * hand-worked values or a plain per-pixel reference. IdentityPalette is shared by the whole
 * process, so the two tests that depend on its colours fill all 256 entries before using them.
 */
#include "framework/Bitmap.h"
#include "framework/IdentityPalette.h"

#include <gtest/gtest.h>

#include <cstring>

namespace framework {

namespace {

// Bytes wrap modulo 256. Neighbours in a row differ by 7 and rows by 31, so a copy that lands one
// column or row off shows up. Row padding is not written.
void FillPattern(AbstractBitmap& bitmap, int seed = 0) {
  for (int y = 0; y < bitmap.height; ++y) {
    uint8_t* row = bitmap.GetRow(y);
    for (int i = 0; i < bitmap.width * bitmap.bytesPerPixel; ++i) {
      row[i] = uint8_t(seed + y * 31 + i * 7);
    }
  }
}

TEST(Bitmap, CreateKeepsPixelsOnlyForTheSameSizeAndFormat) {
  Bitmap bitmap;
  EXPECT_FALSE(bitmap.IsValid());
  ASSERT_TRUE(bitmap.Create(100, 50, 1));
  *bitmap.GetPixelAddress(3, 4) = 9;
  // An identical request must keep the 9 written above; the next one changes only the bytes per
  // pixel and must give zeroed pixels, 100 * 3 = 300 bytes a row.
  ASSERT_TRUE(bitmap.Create(100, 50, 1));
  EXPECT_EQ(bitmap.GetPixelIndex(3, 4), 9);
  ASSERT_TRUE(bitmap.Create(100, 50, 3));
  EXPECT_EQ(bitmap.bytesPerPixel, 3);
  for (int y = 0; y < 50; ++y) {
    for (int x = 0; x < 300; ++x) ASSERT_EQ(bitmap.GetRow(y)[x], 0);
  }
  // The first rejected size meets a valid bitmap, so it also shows that a failed Create drops the
  // old pixels.
  for (const auto& size : {std::array{0, 5, 1}, {5, -1, 1}, {5, 5, 2}, {5, 5, 0}}) {
    EXPECT_FALSE(bitmap.Create(size[0], size[1], size[2]));
    EXPECT_FALSE(bitmap.IsValid());
  }
}

TEST(Bitmap, RowsAreTopDownWithAlignedStride) {
  // The stride is width * bytesPerPixel rounded up to a multiple of 4: 5 * 3 = 15 gives 16, and 1
  // * 3 gives 4.
  const struct {
    int width, bytesPerPixel, stride;
  } cases[] = {{5, 3, 16}, {5, 1, 8}, {4, 1, 4}, {3, 4, 12}, {1, 3, 4}};
  for (const auto& c : cases) {
    Bitmap bitmap;
    ASSERT_TRUE(bitmap.Create(c.width, 3, c.bytesPerPixel));
    EXPECT_EQ(bitmap.GetRow(1) - bitmap.GetRow(0), c.stride);
    // The remainder keeps the column inside narrow bitmaps: column 2 for width 5, column 0 for
    // width 1.
    EXPECT_EQ(bitmap.GetPixelAddress(2 % c.width, 2),
              bitmap.GetRow(2) + (2 % c.width) * c.bytesPerPixel);
  }
}

// After Free a new Create succeeds; after Release it fails and the getters return null.
TEST(Bitmap, ReleaseLeavesAnEmptyHandleForGood) {
  Bitmap bitmap;
  ASSERT_TRUE(bitmap.Create(4, 4, 1));
  bitmap.Free();
  EXPECT_FALSE(bitmap.IsValid());
  ASSERT_TRUE(bitmap.Create(4, 4, 1));
  bitmap.Release();
  EXPECT_FALSE(bitmap.IsValid());
  EXPECT_FALSE(bitmap.Create(4, 4, 1));
  EXPECT_EQ(bitmap.GetRow(0), nullptr);
  EXPECT_EQ(bitmap.GetColourTable(), nullptr);
  EXPECT_EQ(bitmap.GetBitmapInfo(), nullptr);
  // Nothing is compared here: both calls just have to return on a released bitmap.
  bitmap.Clear();
  bitmap.Free();
}

TEST(Bitmap, ColourTableAndPaletteMode) {
  // Palette entries run red, green, blue, while colour table entries run blue, green, red. Entry
  // 10 is therefore {10, 245, 7} here and {7, 245, 10} in the table below.
  for (int i = 0; i < 256; ++i) IdentityPalette[i] = {uint8_t(i), uint8_t(255 - i), 7, 0};
  Bitmap bitmap;
  ASSERT_TRUE(bitmap.Create(2, 2, 1));
  // A new bitmap starts with the identity colours.
  EXPECT_EQ(bitmap.GetColourTable()[10], (ColourTableEntry{7, 245, 10, 0}));
  const ColourTableEntry mine[2] = {{1, 2, 3, 99}, {4, 5, 6, 99}};
  // Only the two given entries change, and their fourth byte is stored as 0 rather than 99.
  bitmap.SetColourTable(mine, 2);
  EXPECT_EQ(bitmap.GetColourTable()[0], (ColourTableEntry{1, 2, 3, 0}));
  EXPECT_EQ(bitmap.GetColourTable()[2], (ColourTableEntry{7, 253, 2, 0}));  // untouched
  *bitmap.GetPixelAddress(1, 1) = 1;
  uint8_t rgb[4] = {9, 9, 9, 9};
  // Pixel (1, 1) holds index 1, so its colour is the second entry of mine. The call returns the
  // buffer it was given and overwrites all four bytes, the last with 0.
  EXPECT_EQ(bitmap.GetPixelRGB(rgb, 1, 1), rgb);
  EXPECT_EQ((std::array{rgb[0], rgb[1], rgb[2], rgb[3]}), (std::array<uint8_t, 4>{4, 5, 6, 0}));

  bitmap.SetPaletteMode(true);
  EXPECT_TRUE(bitmap.paletteMode);
  // Changed after the mode was switched on: a copy of the palette taken at the switch would still
  // give 7, 254, 1.
  IdentityPalette[1] = {200, 100, 50, 0};
  bitmap.GetPixelRGB(rgb, 1, 1);  // follows the palette at each use
  EXPECT_EQ((std::array{rgb[0], rgb[1], rgb[2]}), (std::array<uint8_t, 3>{50, 100, 200}));
  const BitmapInfo* info = bitmap.GetBitmapInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->header.height, 2);
  EXPECT_EQ(info->header.bitCount, 8);
  EXPECT_EQ(info->header.clrUsed, 256u);
}

TEST(Bitmap, BuildIdentityPaletteKeepsBlackAndWhiteAtTheEnds) {
  for (int i = 0; i < 256; ++i) IdentityPalette[i] = {uint8_t(i), 1, 2, 0};
  PaletteEntry logical[256];
  // Entry 255 must turn white and both ends carry no flags; entry 10 keeps its colour and gains
  // the two flags. The caller's array receives the same 256 entries as IdentityPalette.
  BuildIdentityPalette(logical);
  EXPECT_EQ(IdentityPalette[0].red, 0);
  EXPECT_EQ(IdentityPalette[0].flags, 0);
  EXPECT_EQ(IdentityPalette[255].green, 255);
  EXPECT_EQ(IdentityPalette[255].flags, 0);
  EXPECT_EQ(IdentityPalette[10].red, 10);
  EXPECT_EQ(IdentityPalette[10].flags, kPaletteReserved | kPaletteNoCollapse);
  EXPECT_EQ(std::memcmp(logical, IdentityPalette, sizeof logical), 0);
  ColourTableEntry table[256];
  EXPECT_TRUE(GetIdentityColourTable(table));
  EXPECT_EQ(table[10], (ColourTableEntry{2, 1, 10, 0}));
}

TEST(Bitmap, TrueColourPixels) {
  Bitmap bitmap;
  ASSERT_TRUE(bitmap.Create(3, 2, 4));
  // Fills the row's three 4-byte pixels, so that a write to the fourth byte would show.
  std::memset(bitmap.GetRow(1), 0xee, 12);
  bitmap.SetPixelRGB(1, 1, 10, 20, 30);
  const uint8_t* pixel = bitmap.GetPixelAddress(1, 1);
  EXPECT_EQ((std::array{pixel[0], pixel[1], pixel[2], pixel[3]}),
            (std::array<uint8_t, 4>{10, 20, 30, 0xee}));  // the fourth byte stays
  double colour[4];
  // The fourth value is 0, not the 0xee stored in the pixel.
  bitmap.GetPixelRGBDouble(colour, 1, 1);
  EXPECT_EQ((std::array{colour[0], colour[1], colour[2], colour[3]}),
            (std::array<double, 4>{10, 20, 30, 0}));
  bitmap.Clear();
  EXPECT_EQ(bitmap.GetPixelAddress(1, 1)[3], 0);

  Bitmap indexed;
  ASSERT_TRUE(indexed.Create(1, 1, 1));
  indexed.SetPixelRGB(0, 0, 1, 2, 3);  // three bytes would not fit
  EXPECT_EQ(indexed.GetPixelIndex(0, 0), 0);
}

TEST(Bitmap, BilinearWeightsNeighboursAndReadsNoneWithZeroWeight) {
  Bitmap bitmap;
  // A width whose rows have no padding, so a read past the last pixel would
  // leave the pixel memory (the sanitizer build reports it).
  ASSERT_TRUE(bitmap.Create(4, 3, 3));
  // All three channels get the same value, so one expected number serves for each.
  auto set = [&](int x, int y, uint8_t value) { bitmap.SetPixelRGB(x, y, value, value, value); };
  set(1, 1, 100);
  set(2, 1, 200);
  set(1, 2, 50);
  set(2, 2, 250);
  // Weights come from the fractions of x and y: at (1.25, 1) the result is 0.75 * 100 + 0.25 * 200
  // = 125, and at (1.5, 1.5) it is (100 + 200 + 50 + 250) / 4 = 150.
  const struct {
    double x, y;
    uint8_t expected;
  } cases[] = {
      {1, 1, 100},                                  // exact pixel
      {1.5, 1, 150},                                // halfway across
      {1, 1.5, 75},                                 // halfway down
      {1.5, 1.5, 150},                              // the middle of four
      {1.25, 1, 125},  {1.1, 1.0, 110}, {3, 2, 0},  // the last pixel alone
  };
  for (const auto& c : cases) {
    uint8_t out[4];
    bitmap.GetPixelBilinear(out, c.x, c.y);
    EXPECT_EQ((std::array{out[0], out[1], out[2], out[3]}),
              (std::array<uint8_t, 4>{c.expected, c.expected, c.expected, 0}))
        << c.x << "," << c.y;
  }
  // Poisoned neighbours beyond the last column and row do not show.
  set(3, 1, 255);
  set(2, 2, 255);
  set(3, 2, 17);
  uint8_t out[4];
  bitmap.GetPixelBilinear(out, 3, 2);
  EXPECT_EQ(out[0], 17);
  // Halfway between 255 and 17 is 136; column 4 does not exist and must not be read.
  bitmap.GetPixelBilinear(out, 3, 1.5);  // only down the last column
  EXPECT_EQ(out[0], 136);
}

TEST(Bitmap, CopyRectClipsBothBitmaps) {
  Bitmap source, target;
  ASSERT_TRUE(source.Create(10, 8, 1));
  FillPattern(source);
  // The cases cover negative target and source starts, sizes beyond either bitmap, a start below
  // the target or right of the source, and an empty width. Clipping must not shift pixels: with
  // source start (-2, -3), source pixel (0, 0) lands at target (2, 3).
  const struct {
    int dx, dy, w, h, sx, sy;
  } cases[] = {
      {0, 0, 10, 8, 0, 0}, {-5, 0, 10, 8, 0, 0}, {2, 3, 10, 10, 1, 1}, {0, 0, 4, 4, -2, -3},
      {3, 9, 4, 4, 0, 0},  {0, 0, 0, 5, 0, 0},   {0, 0, 5, 5, 12, 0},  {6, 5, 100, 100, 0, 0},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(target.Create(9, 9, 1));
    // Create keeps the pixels when the size is unchanged, so without this the previous case's copy
    // would remain.
    target.Clear();
    source.CopyRect(&target, c.dx, c.dy, c.w, c.h, c.sx, c.sy);
    // Reference: every target pixel inside both the rectangle and the source.
    for (int y = 0; y < 9; ++y) {
      for (int x = 0; x < 9; ++x) {
        const int sx = x - c.dx + c.sx, sy = y - c.dy + c.sy;
        const bool inside = x >= c.dx && x < c.dx + c.w && y >= c.dy && y < c.dy + c.h && sx >= 0 &&
                            sx < 10 && sy >= 0 && sy < 8 && sx >= c.sx && sy >= c.sy;
        // Pixels outside the clipped rectangle must keep the 0 from Clear.
        ASSERT_EQ(target.GetPixelIndex(x, y), inside ? source.GetPixelIndex(sx, sy) : 0)
            << x << "," << y << " case " << c.dx << "," << c.dy;
      }
    }
  }
}

TEST(Bitmap, CopyRectWithinOneBitmapAndAcrossTrueColourSizes) {
  Bitmap bitmap, copy;
  ASSERT_TRUE(bitmap.Create(6, 6, 3));
  FillPattern(bitmap);
  ASSERT_TRUE(copy.Create(6, 6, 3));
  // Snapshot of the source, needed because the next call overwrites part of it. Row 2 is both a
  // target and a source: copying rows from the top down would replace it before it is read for row
  // 4.
  bitmap.CopyTo(&copy);
  bitmap.CopyRect(&bitmap, 1, 2, 5, 4, 0, 0);  // overlapping: down and right
  for (int y = 2; y < 6; ++y) {
    for (int x = 1; x < 6; ++x) {
      ASSERT_EQ(std::memcmp(bitmap.GetPixelAddress(x, y), copy.GetPixelAddress(x - 1, y - 2), 3),
                0);
    }
  }

  Bitmap wide;
  ASSERT_TRUE(wide.Create(6, 6, 4));
  for (int y = 0; y < 6; ++y) std::memset(wide.GetRow(y), 0x55, 24);
  // From 3 to 4 bytes per pixel, only the three colour bytes are copied.
  copy.CopyTo(&wide);
  EXPECT_EQ(std::memcmp(wide.GetPixelAddress(2, 3), copy.GetPixelAddress(2, 3), 3), 0);
  EXPECT_EQ(wide.GetPixelAddress(2, 3)[3], 0x55);  // left as it was

  Bitmap indexed;
  ASSERT_TRUE(indexed.Create(6, 6, 1));
  copy.CopyTo(&indexed);  // mixed formats copy nothing
  // The source pixel here starts with 31 + 3 * 7 = 52, so a 0 shows that its first byte was not
  // copied.
  EXPECT_EQ(indexed.GetPixelIndex(1, 1), 0);
}

}  // namespace

}  // namespace framework
