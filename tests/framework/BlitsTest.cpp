/*
 * Checks rotation, affine, scaling and fractal drawing on bitmaps, then the wait for the display's
 * refresh. The drawing tests mostly fill a source with pixels that encode their own coordinates,
 * draw it into a target and decode where each target pixel came from. ReferenceBlit computes the
 * same rotation on its own, so that the two results can be compared byte for byte. The timing
 * tests replace process-wide clocks, rate queries and waiters with fakes and must put the defaults
 * back before they end, since later tests share them.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

#include "BitmapTestSupport.h"
#include "framework/Bitmap.h"
#include "framework/Stopwatch.h"
#include "framework/VerticalBlank.h"

namespace framework {

namespace {

// A true-colour bitmap whose pixels name their own place: blue and green
// hold x + 1 (so black is no pixel), red holds y + 1.
void FillWithPlaces(AbstractBitmap& bitmap) {
  for (int y = 0; y < bitmap.height; ++y) {
    for (int x = 0; x < bitmap.width; ++x) {
      // The x part needs two bytes: x = 299 is stored as 300, which is 44 in blue and 1 in green.
      // The y part has one byte, so a bitmap may be at most 255 rows high before y + 1 wraps to 0.
      bitmap.SetPixelRGB(x, y, uint8_t((x + 1) & 0xff), uint8_t((x + 1) >> 8), uint8_t(y + 1));
    }
  }
}

struct Place {
  int x, y;  // -1, -1 for black
};

// Undoes FillWithPlaces by joining the two x bytes and taking the 1 off again, so a black pixel
// gives -1, -1. It reads three bytes, so it suits bitmaps of 3 or 4 bytes per pixel only.
Place PlaceAt(AbstractBitmap& bitmap, int x, int y) {
  const uint8_t* pixel = bitmap.GetPixelAddress(x, y);
  return {(pixel[0] | pixel[1] << 8) - 1, pixel[2] - 1};
}

// For 8-bit bitmaps, where one byte cannot name a place. Values wrap at 256 and repeat, as at (13,
// 0) and (0, 7), which both hold 91, so tests compare them with the source pixel instead of
// decoding them.
void FillIndexes(AbstractBitmap& bitmap) {
  for (int y = 0; y < bitmap.height; ++y) {
    for (int x = 0; x < bitmap.width; ++x) *bitmap.GetPixelAddress(x, y) = uint8_t(x * 7 + y * 13);
  }
}

// An angle of zero has to leave all three pixel sizes unchanged, even about a centre that lies on
// a half pixel.
TEST(RotateInto, ByNothingIsAPlainCopy) {
  for (int bytes : {1, 3, 4}) {
    Bitmap source, target;
    ASSERT_TRUE(source.Create(21, 14, bytes));
    ASSERT_TRUE(target.Create(21, 14, bytes));
    bytes == 1 ? FillIndexes(source) : FillWithPlaces(source);
    source.RotateInto(&target, 10.5, 7, 0);
    EXPECT_TRUE(SamePixels(source, target)) << bytes;
  }
}

TEST(RotateInto, AHalfTurnAboutTheCentreIsExact) {
  // Odd and even sizes put the centre in the middle of a pixel or on a pixel edge, and 300 columns
  // need the second x byte.
  const struct {
    int width, height, bytes;
  } cases[] = {{20, 14, 3}, {21, 15, 4}, {7, 30, 1}, {1, 1, 3}, {300, 2, 3}};
  for (const auto& c : cases) {
    Bitmap source, target;
    ASSERT_TRUE(source.Create(c.width, c.height, c.bytes));
    ASSERT_TRUE(target.Create(c.width, c.height, c.bytes));
    c.bytes == 1 ? FillIndexes(source) : FillWithPlaces(source);
    // The double nearest to pi has a sine of about 1.2e-16, not 0, so the turned corners have to
    // be rounded to whole pixels for the result to be exact.
    source.RotateInto(&target, c.width / 2.0, c.height / 2.0, std::numbers::pi);
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        // A half turn mirrors both axes: target (0, 0) comes from source (w - 1, h - 1). The
        // comparison covers the fourth byte too where there is one.
        ASSERT_EQ(std::memcmp(target.GetPixelAddress(x, y),
                              source.GetPixelAddress(c.width - 1 - x, c.height - 1 - y), c.bytes),
                  0)
            << c.width << "x" << c.height << " at " << x << "," << y;
      }
    }
  }
}

TEST(RotateInto, AQuarterTurnAboutTheCentreIsExactForEvenCorners) {
  // With width and height of the same parity the turned corners fall on
  // whole pixels, and a quarter turn maps pixels one to one.
  const struct { int width, height; } sizes[] = {{40, 40}, {41, 41}, {40, 30}, {33, 17}};
  for (const auto& size : sizes) {
    // Three quarter turns forward end where one turn back does, so -1 and 3 expect the same
    // picture.
    for (const int quarter : {1, -1, 3}) {
      const int w = size.width, h = size.height;
      Bitmap source, target;
      ASSERT_TRUE(source.Create(w, h, 3));
      ASSERT_TRUE(target.Create(w, h, 3));
      FillWithPlaces(source);
      source.RotateInto(&target, w / 2.0, h / 2.0, quarter * std::numbers::pi / 2);
      const bool clockwise = quarter == 1;  // y points down
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          // The source place of this pixel, relative to the centre in half pixels.
          const int px = 2 * x + 1 - w, py = 2 * y + 1 - h;
          // Undoes the turn in half pixels, which keeps the sums in whole numbers. In a 40 x 40
          // picture turned clockwise, target (0, 0) has px = py = -39, so sx = -39 and sy = 39,
          // which is source (0, 39), the bottom left corner.
          const int sx = clockwise ? py : -py, sy = clockwise ? -px : px;
          // When the sides differ, part of the target stays uncovered: for 40 x 30 turned
          // clockwise, column 4 has px = -31 and sy = 31, beyond the height, so columns 0 to 4 are
          // black, and so are 35 to 39.
          const bool inside = sx > -w && sx < w && sy > -h && sy < h;
          const Place got = PlaceAt(target, x, y);
          // Width and height have the same parity, so sx + w - 1 and sy + h - 1 are even and the
          // halving loses nothing.
          const Place expected = inside ? Place{(sx + w - 1) / 2, (sy + h - 1) / 2} : Place{-1, -1};
          ASSERT_EQ(got.x, expected.x)
              << w << "x" << h << " " << quarter << " at " << x << "," << y;
          ASSERT_EQ(got.y, expected.y)
              << w << "x" << h << " " << quarter << " at " << x << "," << y;
        }
      }
    }
  }
}

// The rules of AffineBlit and RotateScan transcribed literally, without the
// bitmap classes, the skipping of rows outside the destination or the guard
// against sources outside the picture. Sets outside when it reads one.
class ReferenceBlit {
 public:
  ReferenceBlit(AbstractBitmap& source) : source_(source) {
    w_ = source.width;
    h_ = source.height;
    // The filler is neither black nor a place that FillWithPlaces writes in these tests, so a
    // pixel that the rules leave unset shows up as a difference.
    pixels_.assign(size_t(w_ * h_ * 3), 0x5a);
  }

  void Affine(PixelPoint tl, PixelPoint tr, PixelPoint bl, PixelPoint br) {
    // The arguments come as two rows, but the corners are kept in order around the outline, so
    // that index + 1 and index + 3, modulo 4, are a corner's neighbours. The array s holds the
    // source corners in the same order.
    const PixelPoint c[4] = {tl, tr, br, bl};
    const PixelPoint s[4] = {{0, 0}, {w_, 0}, {w_, h_}, {0, h_}};
    int top = 0;
    // On a tie the earlier corner stays the top one: in an unturned picture both upper corners
    // share a row and the top left one is taken.
    for (int i = 1; i < 4; ++i) top = c[i].y < c[top].y ? i : top;
    const int opp = (top + 2) % 4, n1 = (top + 1) % 4, n3 = (top + 3) % 4;
    for (int y = 0; y < c[top].y && y < h_; ++y) Clear(y, 0, w_);
    std::vector<int> left, right;
    // The usual shape: each side runs from the top corner through one neighbour to the opposite
    // corner, and the neighbour further left belongs to the left side.
    if (c[opp].y >= c[n1].y && c[opp].y >= c[n3].y) {
      const int nb = c[n3].x < c[n1].x ? n3 : n1;
      left = {top, nb, opp};
      right = {top, nb == n1 ? n3 : n1, opp};
    } else {
      // Here a neighbour lies lower than the opposite corner. The left side then goes straight to
      // the lowest corner and the right side takes the way round through the other corners.
      int lowest = 0;
      for (int i = 1; i < 4; ++i) lowest = c[i].y > c[lowest].y ? i : lowest;
      left = {top, lowest};
      right = {top, n1, opp, lowest};
    }
    size_t li = 0, ri = 0;
    // Positions are fixed point with 65536 to a pixel. lx and rx are the x of the two edges on row
    // k, while u and v are the source position at the left edge.
    int64_t lx = c[top].x * 65536LL, rx = lx, u = s[top].x * 65536LL, v = s[top].y * 65536LL;
    int64_t k = c[top].y, du = 0, dv = 0;
    bool first = true;
    for (int guard = 0; li + 1 < left.size() && ri + 1 < right.size(); ++guard) {
      // Stops a chain of corners that never ends. A failed assertion leaves only this method, but
      // the calling test is still marked as failed.
      ASSERT_LT(guard, 100);
      const PixelPoint lc = c[left[li]], ln = c[left[li + 1]];
      const PixelPoint rc = c[right[ri]], rn = c[right[ri + 1]];
      // The end of a segment is tested before any division by its height, so flat segments are
      // stepped over. In an unturned picture the right side starts with the flat top edge and goes
      // on to the next segment at once. Taking lx, u and v from the corner itself also drops the
      // rounding gathered along the last segment.
      if (k == ln.y) {
        ++li;
        lx = ln.x * 65536LL;
        u = s[left[li]].x * 65536LL;
        v = s[left[li]].y * 65536LL;
        continue;
      }
      // Only the x changes here, because the source position is followed along the left edge
      // alone.
      if (k == rn.y) {
        ++ri;
        rx = rn.x * 65536LL;
        continue;
      }
      const PixelPoint ls = s[left[li]], lns = s[left[li + 1]];
      const PixelPoint rs = s[right[ri]], rns = s[right[ri + 1]];
      const int64_t lrows = ln.y - lc.y, rrows = rn.y - rc.y;
      // Each division truncates toward zero: an edge that moves one pixel left over three rows
      // steps by -21845, not -21846.
      const int64_t duRow = (lns.x - ls.x) * 65536LL / lrows;
      const int64_t dvRow = (lns.y - ls.y) * 65536LL / lrows;
      const int64_t lxRow = (ln.x - lc.x) * 65536LL / lrows;
      const int64_t rxRow = (rn.x - rc.x) * 65536LL / rrows;
      if (first) {
        first = false;
        // The step across a row is measured one row below the start, since both edges may start
        // from a single point with no width between them. For an unturned picture 120 wide, the
        // width is 120 and du is 120 * 65536 / 120 = 65536, one source pixel per target pixel. The
        // same step then serves all later rows.
        const double width = double((rc.x - lc.x) * 65536LL - lxRow + rxRow) / 65536;
        du = int64_t(double((rs.x - ls.x) * 65536LL - duRow + (rns.x - rs.x) * 65536LL / rrows) /
                     width);
        dv = int64_t(double((rs.y - ls.y) * 65536LL - dvRow + (rns.y - rs.y) * 65536LL / rrows) /
                     width);
      }
      // A corner on the far side has a coordinate of h_ or w_, one past the last pixel. When the
      // edge walks back from there, taking off one unit puts the start inside: (90 * 65536 - 1) /
      // 65536 is 89.
      if (dvRow < 0) v -= 1;
      if (duRow < 0) u -= 1;
      for (; k < std::min(ln.y, rn.y); ++k) {
        // Rows outside the destination are not drawn, but the steps below still run for them, so
        // that the first visible row starts at the right place. The division takes an edge at -0.5
        // to 0, where a shift would give -1.
        if (k >= 0 && k < h_) Scan(int(lx / 65536), int(rx / 65536), int(k), u, v, du, dv);
        lx += lxRow;
        rx += rxRow;
        u += duRow;
        v += dvRow;
      }
      // The unit taken off above can leave a position just under zero, so it is brought back
      // before the next segment continues from it.
      v = std::max<int64_t>(v, 0);
      u = std::max<int64_t>(u, 0);
    }
    for (int64_t y = std::max<int64_t>(k, 0); y < h_; ++y) Clear(int(y), 0, w_);
  }

  const uint8_t* Pixel(int x, int y) const { return &pixels_[size_t((y * w_ + x) * 3)]; }
  bool outside = false;

 private:
  void Scan(int xl, int xr, int row, int64_t u, int64_t v, int64_t du, int64_t dv) {
    // The same correction as in Affine, for a row that walks backwards through the source.
    if (du < 0) u -= 1;
    if (dv < 0) v -= 1;
    // The part of the row left of the bitmap is stepped over in one go: with xl = -3 the source
    // position moves on by three steps.
    if (xl < xr && xl < 0) u -= xl * du, v -= xl * dv;
    // Snaps the start to the edge of its source pixel that the walk comes from. A u of 2.5 pixels,
    // 0x28000, becomes 0x20000 when moving right and 0x2ffff when moving left.
    u = du >= 0 ? u & ~0xffffLL : u | 0xffffLL;
    v = dv >= 0 ? v & ~0xffffLL : v | 0xffffLL;
    xl = std::min(xl, w_);
    xr = std::min(xr, w_);
    if (xl > 0) Clear(row, 0, xl);
    const int64_t start = std::max(xl, 0);
    int64_t end = xr;
    // Each limit counts the pixels until the source position leaves the picture. With u = 0x2ffff
    // and du = -65536 the quotient is -2, which gives three pixels, from columns 2, 1 and 0. A
    // step of zero sets no limit, which also avoids dividing by it.
    if (du < 0) end = std::min(end, start - u / du + 1);
    if (du > 0) end = std::min(end, start + (int64_t(w_) * 65536 - u - 1) / du + 1);
    if (dv < 0) end = std::min(end, start - v / dv + 1);
    if (dv > 0) end = std::min(end, start + (int64_t(h_) * 65536 - v - 1) / dv + 1);
    for (int64_t x = start; x < end; ++x, u += du, v += dv) {
      const int64_t sx = u / 65536, sy = v / 65536;
      // Records the read instead of making it, so the caller can tell that the rules themselves
      // went outside the source.
      if (sx < 0 || sx >= w_ || sy < 0 || sy >= h_) {
        outside = true;
        continue;
      }
      std::memcpy(&pixels_[size_t((row * w_ + x) * 3)], source_.GetPixelAddress(int(sx), int(sy)),
                  3);
    }
    // The end can be negative when the whole span lies left of the bitmap, and then the entire row
    // is cleared.
    Clear(row, int(std::max<int64_t>(end, 0)), w_);
  }
  void Clear(int y, int from, int to) {
    for (int x = from; x < to; ++x) std::memset(&pixels_[size_t((y * w_ + x) * 3)], 0, 3);
  }

  AbstractBitmap& source_;
  int w_, h_;
  std::vector<uint8_t> pixels_;
};

// Rotation against the transcribed rules: any angle, about centres inside
// and outside the picture, so that corners leave the destination on every
// side (the edges' x must be truncated toward zero, not floored).
TEST(RotateInto, FollowsTheIntegerRulesAtAnyAngle) {
  const struct { int width, height; } sizes[] = {{120, 90}, {41, 64}};
  for (const auto& size : sizes) {
    const int w = size.width, h = size.height;
    Bitmap source, target;
    ASSERT_TRUE(source.Create(w, h, 3));
    ASSERT_TRUE(target.Create(w, h, 3));
    FillWithPlaces(source);
    for (const auto& centre : {std::pair{w / 2.0, h / 2.0},
                               {61.3, 40.2},
                               {3.0, 20.0},
                               {-25.0, h + 9.5},
                               {w + 0.5, -3.0}}) {
      // Named copies, not structured bindings: clang 14 cannot capture those.
      const double cx = centre.first, cy = centre.second;
      // Steps of 7 degrees from -180 pass by -90, 0 and 90, so apart from the half turn all 52
      // angles are slanted.
      for (int degrees = -180; degrees < 180; degrees += 7) {
        const double angle = degrees * std::numbers::pi / 180;
        // The target keeps the picture of the previous angle, so a pixel that RotateInto fails to
        // write is likely to show as a difference.
        source.RotateInto(&target, cx, cy, angle);
        ReferenceBlit reference(source);
        // Turns a corner about the centre and rounds to the nearest whole pixel, halves upward. As
        // y points down, a positive angle turns clockwise.
        auto corner = [&](double x, double y) {
          return PixelPoint{
              int(std::floor((x - cx) * std::cos(angle) - (y - cy) * std::sin(angle) + cx + 0.5)),
              int(std::floor((x - cx) * std::sin(angle) + (y - cy) * std::cos(angle) + cy + 0.5))};
        };
        reference.Affine(corner(0, 0), corner(w, 0), corner(0, h), corner(w, h));
        // The comparison means something only while the rules stay within the source, because
        // RotateInto guards against such reads and the reference merely skips them.
        ASSERT_FALSE(reference.outside) << degrees << " about " << cx << "," << cy;
        for (int y = 0; y < h; ++y) {
          for (int x = 0; x < w; ++x) {
            ASSERT_EQ(std::memcmp(target.GetPixelAddress(x, y), reference.Pixel(x, y), 3), 0)
                << w << "x" << h << " " << degrees << " about " << cx << "," << cy << " at " << x
                << "," << y;
          }
        }
      }
    }
  }
}

// The integer rules stay close to the exact rotation: every pixel comes from
// within a few source pixels of the one its centre maps to (edges taken at
// whole pixels, coordinates started at pixel edges and a step per pixel
// measured once near the top corner each shift it a little).
TEST(RotateInto, StaysCloseToTheExactRotation) {
  const int w = 120, h = 90;
  Bitmap source, target;
  ASSERT_TRUE(source.Create(w, h, 3));
  ASSERT_TRUE(target.Create(w, h, 3));
  FillWithPlaces(source);
  for (int degrees = -180; degrees < 180; degrees += 11) {
    const double angle = degrees * std::numbers::pi / 180;
    const double cx = 61.3, cy = 40.2;
    source.RotateInto(&target, cx, cy, angle);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const double px = x + 0.5 - cx, py = y + 0.5 - cy;
        // The turn backwards, from the centre of the target pixel to the source, has the signs of
        // the sine terms swapped.
        const double sx = px * std::cos(angle) + py * std::sin(angle) + cx;
        const double sy = -px * std::sin(angle) + py * std::cos(angle) + cy;
        // Near the border the allowed shift of 4 could reach past the picture, where the target is
        // black and has no place to compare.
        if (sx < 4 || sy < 4 || sx > w - 4 || sy > h - 4) continue;
        const Place got = PlaceAt(target, x, y);
        ASSERT_LE(std::abs(got.x - int(std::floor(sx))), 4) << degrees << " at " << x << "," << y;
        ASSERT_LE(std::abs(got.y - int(std::floor(sy))), 4) << degrees << " at " << x << "," << y;
      }
    }
  }
}

TEST(RotateInto, WhatThePictureDoesNotCoverIsBlack) {
  const int w = 80, h = 60;
  Bitmap source, target;
  ASSERT_TRUE(source.Create(w, h, 4));
  ASSERT_TRUE(target.Create(w, h, 4));
  for (int y = 0; y < h; ++y) std::memset(source.GetRow(y), 0xff, size_t(w * 4));
  // Source and target start with different values that are not black, so black in a corner must
  // have been written by the rotation.
  for (int y = 0; y < h; ++y) std::memset(target.GetRow(y), 0x77, size_t(w * 4));
  source.RotateInto(&target, w / 2.0, h / 2.0, 30 * std::numbers::pi / 180);
  for (const auto& [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}}) {
    const uint8_t* pixel = target.GetPixelAddress(x, y);
    EXPECT_EQ((std::array{pixel[0], pixel[1], pixel[2], pixel[3]}), (std::array<uint8_t, 4>{}))
        << x << "," << y;
  }
  const uint8_t* middle = target.GetPixelAddress(w / 2, h / 2);
  EXPECT_EQ(middle[0], 0xff);
}

// Any corners, however odd, draw only real source pixels or black and end.
TEST(AffineBlit, AnyParallelogramStaysInsideBothBitmaps) {
  // A fixed seed gives the same 3000 rounds on each run, so the round number in a failure is
  // enough to repeat it.
  std::mt19937 random(7);
  for (int round = 0; round < 3000; ++round) {
    const int w = 1 + int(random() % 9), h = 1 + int(random() % 9);
    const int bytes = std::array{1, 3, 4}[random() % 3];
    Bitmap source, target;
    ASSERT_TRUE(source.Create(w, h, bytes));
    ASSERT_TRUE(target.Create(w, h, bytes));
    if (bytes == 1) {
      FillIndexes(source);
    } else {
      FillWithPlaces(source);
    }
    // Every third round spreads the corners over 500 million pixels either way to strain the
    // arithmetic, while the others stay near the small bitmaps so that something is drawn.
    const int range = round % 3 == 0 ? 500000000 : 20;
    auto coordinate = [&] { return int(random() % (2 * uint32_t(range) + 1)) - range; };
    PixelPoint corners[4];
    for (PixelPoint& corner : corners) corner = {coordinate(), coordinate()};
    // Every fifth round completes a true parallelogram from the first three corners. The largest
    // value, 1.5 billion, still fits an int. The other rounds keep four unrelated corners.
    if (round % 5 == 0)
      corners[3] = {corners[1].x + corners[2].x - corners[0].x,
                    corners[1].y + corners[2].y - corners[0].y};
    source.AffineBlit(&target, corners[0], corners[1], corners[2], corners[3], w, h);
    // An index does not name its place, so 8-bit rounds check only that the call returns.
    if (bytes == 1) continue;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const Place got = PlaceAt(target, x, y);
        ASSERT_TRUE((got.x == -1 && got.y == -1) ||
                    (got.x >= 0 && got.x < w && got.y >= 0 && got.y < h))
            << "round " << round;
      }
    }
  }
}

TEST(RotateScan, ExtremeArgumentsStayInsideBothBitmaps) {
  Bitmap source, target;
  ASSERT_TRUE(source.Create(5, 4, 3));
  ASSERT_TRUE(target.Create(5, 4, 3));
  FillWithPlaces(source);
  const int ints[] = {INT32_MIN, -70000, -1, 0, 2, 5, 70000, INT32_MAX};
  const int64_t wides[] = {INT64_MIN, -(int64_t(1) << 40), -65537,   -1, 0, 1,
                           65536,     int64_t(1) << 40,    INT64_MAX};
  for (const int xl : ints) {
    for (const int xr : ints) {
      for (const int64_t a : wides) {
        for (const int64_t b : wides) {
          // Two values fill the four wide arguments, which makes 8 * 8 * 81 = 5184 calls, all on
          // row 1.
          source.RotateScan(&target, xl, xr, 1, a, b, b, a);
          for (int x = 0; x < 5; ++x) {
            const Place got = PlaceAt(target, x, 1);
            ASSERT_TRUE((got.x == -1 && got.y == -1) ||
                        (got.x >= 0 && got.x < 5 && got.y >= 0 && got.y < 4));
          }
        }
      }
    }
  }
}

TEST(ScaleBlit, PicksTheNearestSourcePixel) {
  const struct {
    int sw, sh, dw, dh;
    bool exact;  // sw x 65536 divisible by dw, and likewise for the height
  } cases[] = {
      {100, 75, 50, 50, true},    // every second column, every 1.5th row
      {100, 75, 200, 150, true},  // each source row twice
      {30, 20, 7, 9, false},     {7, 5, 300, 301, false}, {1, 1, 5, 3, true},
  };
  for (const auto& c : cases) {
    Bitmap source, target;
    ASSERT_TRUE(source.Create(c.sw, c.sh, 3));
    // The target has another pixel size than the source, and a margin around the rectangle to show
    // writes beyond it.
    ASSERT_TRUE(target.Create(c.dw + 4, c.dh + 4, 4));
    FillWithPlaces(source);
    source.ScaleBlit(&target, 2, 3, c.dw, c.dh, c.sw, c.sh, nullptr);
    for (int y = 0; y < c.dh; ++y) {
      for (int x = 0; x < c.dw; ++x) {
        const Place got = PlaceAt(target, x + 2, y + 3);
        // The expected pixel is the rounded-down share of the source: for 75 rows into 50, row 3
        // gives 225 / 50 = 4.
        const int rx = int(int64_t(x) * c.sw / c.dw), ry = int(int64_t(y) * c.sh / c.dh);
        if (c.exact) {
          ASSERT_EQ(got.x, rx) << c.sw << "->" << c.dw << " at " << x;
          ASSERT_EQ(got.y, ry) << c.sh << "->" << c.dh << " at " << y;
        } else {
          // A step that is not a whole number of 65536ths may fall one source pixel short, but
          // must not run ahead.
          ASSERT_TRUE(got.x == rx || got.x == rx - 1) << x;
          ASSERT_TRUE(got.y == ry || got.y == ry - 1) << y;
        }
      }
    }
    EXPECT_EQ(PlaceAt(target, 1, 3).x, -1);  // outside the target rectangle
    EXPECT_EQ(PlaceAt(target, 2, 2).x, -1);
  }
}

TEST(ScaleBlit, ClipsToTheRectangleAndTheBitmap) {
  Bitmap source, full, clipped;
  ASSERT_TRUE(source.Create(40, 30, 1));
  FillIndexes(source);
  ASSERT_TRUE(full.Create(50, 50, 1));
  ASSERT_TRUE(clipped.Create(50, 50, 1));
  // The target starts above and left of the bitmap and ends beyond it.
  source.ScaleBlit(&full, -7, -9, 80, 60, 40, 30, nullptr);
  const PixelRect clip{5, 6, 33, 70};
  source.ScaleBlit(&clipped, -7, -9, 80, 60, 40, 30, &clip);
  for (int y = 0; y < 50; ++y) {
    for (int x = 0; x < 50; ++x) {
      // The right edge, 33, is not part of the clip rectangle. Its bottom, 70, lies below the
      // bitmap, so there the bitmap itself sets the limit.
      const bool inside = x >= 5 && x < 33 && y >= 6;
      ASSERT_EQ(clipped.GetPixelIndex(x, y), inside ? full.GetPixelIndex(x, y) : 0)
          << x << "," << y;
    }
  }
  EXPECT_EQ(full.GetPixelIndex(0, 0), source.GetPixelIndex(3, 4));  // 7/2, 9/2
}

TEST(ScaleBlit, EmptyHugeAndMismatchedSizesAreHarmless) {
  Bitmap source, target, eight;
  ASSERT_TRUE(source.Create(10, 10, 3));
  FillWithPlaces(source);
  ASSERT_TRUE(target.Create(20, 20, 3));
  ASSERT_TRUE(eight.Create(20, 20, 1));
  // Target sizes of zero or less, and source sizes that are not positive or exceed the 10 x 10
  // bitmap, must draw nothing.
  const struct {
    int dw, dh, sw, sh;
  } cases[] = {{0, 5, 10, 10}, {5, 0, 10, 10}, {-3, 5, 10, 10},
               {5, 5, 11, 10}, {5, 5, 0, 10},  {5, 5, 10, -1}};
  for (const auto& c : cases) {
    source.ScaleBlit(&target, 0, 0, c.dw, c.dh, c.sw, c.sh, nullptr);
    EXPECT_EQ(PlaceAt(target, 0, 0).x, -1) << c.dw << "," << c.dh << "," << c.sw << "," << c.sh;
  }
  source.ScaleBlit(&eight, 0, 0, 20, 20, 10, 10, nullptr);  // 3 bytes into 1
  EXPECT_EQ(eight.GetPixelIndex(5, 5), 0);
  // A huge target: the visible part shows the first source pixel.
  source.ScaleBlit(&target, -5, -5, 2147483647, 2147483647, 10, 10, nullptr);
  // Each source pixel is over 200 million target pixels wide, so column 19, the 24th from the
  // start, still shows the first one.
  EXPECT_EQ(PlaceAt(target, 19, 19).x, 0);
  EXPECT_EQ(PlaceAt(target, 19, 19).y, 0);
  // Start plus size exceeds the range of int and nothing is visible, so the check is that the call
  // returns.
  source.ScaleBlit(&target, 2147483000, 2147483000, 2147483647, 2147483647, 10, 10, nullptr);
}

TEST(ScaleInto, EqualSizesCopyOtherwiseScale) {
  Bitmap source, target;
  ASSERT_TRUE(source.Create(8, 6, 1));
  FillIndexes(source);
  ASSERT_TRUE(target.Create(16, 12, 1));
  source.ScaleInto(&target, 1, 1, 8, 6, 8, 6, nullptr);
  EXPECT_EQ(target.GetPixelIndex(1, 1), source.GetPixelIndex(0, 0));
  EXPECT_EQ(target.GetPixelIndex(8, 6), source.GetPixelIndex(7, 5));
  source.ScaleInto(&target, 0, 0, 16, 12, 8, 6, nullptr);
  // At double size a target position is halved and rounded down: (15, 11) gives (7, 5) and (3, 2)
  // gives (1, 1).
  EXPECT_EQ(target.GetPixelIndex(15, 11), source.GetPixelIndex(7, 5));
  EXPECT_EQ(target.GetPixelIndex(3, 2), source.GetPixelIndex(1, 1));
}

TEST(TestRender, SmallBitmapsComputeEveryPixel) {
  // 50 is the iteration limit, the result for points that never escape.
  EXPECT_EQ(TestIterate(0, 0), 50);
  EXPECT_EQ(TestIterate(2, 2), 0);
  EXPECT_EQ(TestIterate(-1, 0), 50);  // -1, 0, -1, ...
  EXPECT_EQ(TestIterate(-2, 0), 0);   // z starts at the point, already on the circle
  EXPECT_EQ(TestIterate(1, 0), 1);    // 1, then 2
  Bitmap bitmap;
  ASSERT_TRUE(bitmap.Create(29, 29, 1));
  bitmap.TestRender(-2, 1, 1.5, -1.5);
  for (int j = 0; j < 29; ++j) {
    for (int i = 0; i < 29; ++i) {
      // 29 pixels have 28 gaps, so the first and last pixels lie exactly on the given bounds: i =
      // 28 gives -2 + 3 = 1.
      const int count = TestIterate(-2 + i * 3.0 / 28, 1.5 - j * 3.0 / 28);
      // Points that reach the limit are drawn as 0, and the others as 11 to 60, so an escape count
      // of 0 stays distinct from them.
      ASSERT_EQ(bitmap.GetPixelIndex(i, j), count == 50 ? 0 : count + 11) << i << "," << j;
    }
  }
}

TEST(TestRender, LargerBitmapsGuessWhereNeighboursAgree) {
  // Static because the clock lambda captures nothing. The time moves on 0.25 with each reading, so
  // a result of 0.25 means one reading at the start and one at the end.
  static double now = 0;
  SetSecondsClock([] { return now += 0.25; });
  Bitmap bitmap;
  ASSERT_TRUE(bitmap.Create(121, 100, 1));
  EXPECT_EQ(bitmap.TestRender(-2, 1, 1.2, -1.2), 0.25);
  SetSecondsClock(nullptr);
  int differ = 0;
  for (int j = 0; j < 100; ++j) {
    for (int i = 0; i < 121; ++i) {
      const int count = TestIterate(-2 + i * 3.0 / 120, 1.2 - j * 2.4 / 99);
      const int expected = count == 50 ? 0 : count + 11;
      // These pixels must be exact: the border and the places where both coordinates are even. The
      // last row, 99, is odd and counts only as border.
      const bool computed = j == 0 || j == 99 || i == 0 || i == 120 || (i % 2 == 0 && j % 2 == 0);
      if (computed) {
        ASSERT_EQ(bitmap.GetPixelIndex(i, j), expected) << i << "," << j;
      }
      differ += bitmap.GetPixelIndex(i, j) != expected;
    }
  }
  // Guessed pixels may be wrong, but fewer than 242 of the 12100, which is 2 percent.
  EXPECT_LT(differ, 121 * 100 / 50);

  Bitmap trueColour;
  ASSERT_TRUE(trueColour.Create(40, 40, 3));
  trueColour.TestRender(-2, 1, 1.2, -1.2);  // 8-bit only: nothing happens
  EXPECT_EQ(trueColour.GetPixelAddress(20, 20)[0], 0);
}

TEST(WaitForVerticalBlank, NextRefreshIsTheFirstTickAfterNow) {
  using std::chrono::milliseconds;
  const FrameTime origin{std::chrono::seconds(100)};
  const struct {
    milliseconds now;  // after the origin
    double hz;
    milliseconds next;
  } cases[] = {
      {milliseconds(0), 50, milliseconds(20)},    // on a tick: the one after
      {milliseconds(1), 50, milliseconds(20)},    // between: the next
      {milliseconds(39), 50, milliseconds(40)},   // late frames skip to the next
      {milliseconds(45), 50, milliseconds(60)},   //
      {milliseconds(-5), 50, milliseconds(0)},    // before the origin too
      {milliseconds(-20), 50, milliseconds(0)},   //
      {milliseconds(10), 100, milliseconds(20)},  //
  };
  for (const auto& c : cases) {
    // The result is strictly later than now, so a time exactly on a tick moves a whole period on.
    EXPECT_EQ(NextRefresh(origin + c.now, origin, c.hz), origin + c.next)
        << c.now.count() << " ms at " << c.hz << " Hz";
  }
  // 60 Hz: ticks 16.67 ms apart, rounded to whole nanoseconds.
  EXPECT_EQ(NextRefresh(origin, origin, 60.0) - origin, std::chrono::nanoseconds(16666667));
}

// A clock that moves its own time when asked to sleep.
struct VirtualClock {
  static FrameTime Now() { return now; }
  static void SleepUntil(FrameTime when) {
    // Each request is recorded, even one for a time already past, but the clock never runs
    // backwards.
    sleeps.push_back(when);
    if (when > now) now = when;
  }
  static inline FrameTime now{};
  static inline std::vector<FrameTime> sleeps;
};

TEST(WaitForVerticalBlank, FollowsTheRefreshRateWithoutAWaiter) {
  using std::chrono::milliseconds;
  static double rate = 0;
  SetFrameClock({&VirtualClock::Now, &VirtualClock::SleepUntil});
  SetRefreshRateQuery([] { return rate; });
  // The clock's state is static and outlives a test, so both its time and its record are set here.
  VirtualClock::now = FrameTime(milliseconds(1005));
  VirtualClock::sleeps.clear();

  rate = 50;
  WaitForVerticalBlank();
  WaitForVerticalBlank();
  VirtualClock::now += milliseconds(30);  // a slow frame misses a refresh
  WaitForVerticalBlank();
  // Ticks fall on multiples of 20 ms. From 1005 the waits end at 1020 and 1040; the slow frame
  // then reaches 1070, so 1060 is missed and the next wait ends at 1080.
  EXPECT_EQ(VirtualClock::sleeps,
            (std::vector<FrameTime>{FrameTime(milliseconds(1020)), FrameTime(milliseconds(1040)),
                                    FrameTime(milliseconds(1080))}));

  // A rate no display has, or none: a short wait.
  for (double wrong : {0.0, -60.0, 1e6, std::nan("")}) {
    rate = wrong;
    const FrameTime before = VirtualClock::now;
    WaitForVerticalBlank();
    EXPECT_EQ(VirtualClock::sleeps.back(), before + milliseconds(1)) << wrong;
  }

  // An installed waiter that succeeds takes the place of both.
  static int waits = 0;
  SetVerticalBlankWaiter([] { return ++waits > 0; });
  const size_t sleeps = VirtualClock::sleeps.size();
  WaitForVerticalBlank();
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(VirtualClock::sleeps.size(), sleeps);

  // Without these resets the next test, which measures real time, would wait on the virtual clock
  // and return at once.
  SetVerticalBlankWaiter(nullptr);
  SetRefreshRateQuery(nullptr);
  SetFrameClock({});
}

TEST(WaitForVerticalBlank, FallsBackToAShortSleep) {
  using Clock = std::chrono::steady_clock;
  const auto before = Clock::now();
  WaitForVerticalBlank();
  EXPECT_GE(Clock::now() - before, std::chrono::milliseconds(1));

  static int calls = 0;
  // Succeeds on odd calls and fails on even ones, so the two waits below take one path each.
  SetVerticalBlankWaiter([] { return ++calls % 2 == 1; });
  WaitForVerticalBlank();  // the waiter succeeds
  const auto second = Clock::now();
  WaitForVerticalBlank();  // the waiter fails: sleep instead
  EXPECT_GE(Clock::now() - second, std::chrono::milliseconds(1));
  EXPECT_EQ(calls, 2);
  SetVerticalBlankWaiter(nullptr);
}

}  // namespace

}  // namespace framework
