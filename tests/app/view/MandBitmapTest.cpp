#include "app/MandBitmap.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <cmath>
#include <cstring>
#include <future>
#include <numbers>
#include <shared_mutex>
#include <string>
#include <vector>

#include "engine/VariousSettings.h"
#include "framework/EventTrace.h"
#include "framework/IdentityPalette.h"
#include "framework/VerticalBlank.h"
#include "framework/ui/BitmapDrawing.h"

namespace {

using app::MandBitmap;
using framework::AbstractBitmap;
using framework::Bitmap;

// Pictures whose pixels say where they came from: an 8-bit pixel holds
// 1 + x + 16 y (pictures up to 15 x 15), a true-colour pixel x + 1, y + 1
// and a marker, so that black (0) never names a pixel.
constexpr uint8_t kMarker = 0x80;

struct Origin {
  int x = -1, y = -1;  // (-1, -1): black
};

uint8_t IndexOf(int x, int y) {
  return uint8_t(1 + x + 16 * y);
}

void Encode(AbstractBitmap& bitmap) {
  for (int y = 0; y < bitmap.height; ++y) {
    for (int x = 0; x < bitmap.width; ++x) {
      uint8_t* p = bitmap.GetPixelAddress(x, y);
      if (bitmap.bytesPerPixel == 1) {
        p[0] = IndexOf(x, y);
      } else {
        p[0] = uint8_t(x + 1), p[1] = uint8_t(y + 1), p[2] = kMarker;
      }
    }
  }
}

Origin Decode(AbstractBitmap& bitmap, int x, int y) {
  const uint8_t* p = bitmap.GetPixelAddress(x, y);
  if (bitmap.bytesPerPixel == 1) {
    if (p[0] == 0) return {};
    return {(p[0] - 1) % 16, (p[0] - 1) / 16};
  }
  if (p[0] == 0 && p[1] == 0 && p[2] == 0) return {};
  EXPECT_EQ(p[2], kMarker) << "at " << x << "," << y;
  return {p[0] - 1, p[1] - 1};
}

// The shared palette gives every index its own colour, so that what a
// painter drew can be read back as indexes; index 0 stays black.
class PaletteColours {
 public:
  PaletteColours() {
    for (int i = 0; i < 256; ++i) {
      framework::IdentityPalette[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i ^ 0x5A), 0};
    }
    framework::IdentityPalette[0] = {0, 0, 0, 0};
  }
  // The index whose colour the screen pixel shows, or -1.
  static int IndexAt(AbstractBitmap& screen, int x, int y) {
    const uint8_t* p = screen.GetPixelAddress(x, y);
    for (int i = 0; i < 256; ++i) {
      const framework::PaletteEntry& e = framework::IdentityPalette[i];
      if (p[0] == e.blue && p[1] == e.green && p[2] == e.red) return i;
    }
    return -1;
  }
};

bool WaitNot() {
  return true;
}

class MandBitmapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    framework::SetVerticalBlankWaiter(&CountingWaiter);
    waits_ = 0;
    engine::ProgramSettings() = engine::VariousSettings();
  }
  void TearDown() override {
    framework::SetVerticalBlankWaiter(nullptr);
    engine::ProgramSettings() = engine::VariousSettings();
  }
  static bool CountingWaiter() {
    ++waits_;
    return WaitNot();
  }

  // The window's picture: what the view keeps to show previews.
  struct Screen {
    Screen(int w, int h) {
      bitmap.Create(w, h, 4);
      painter = std::make_unique<framework::ui::BitmapPainter>(bitmap);
    }
    QPainter* dc() { return &painter->Painter(); }
    void Fill(uint8_t value) {
      for (int y = 0; y < bitmap.height; ++y) {
        std::memset(bitmap.GetRow(y), value, size_t(bitmap.width) * 4);
      }
    }
    bool IsBlack(int x, int y) {
      const uint8_t* p = bitmap.GetPixelAddress(x, y);
      return p[0] == 0 && p[1] == 0 && p[2] == 0;
    }
    Bitmap bitmap;
    std::unique_ptr<framework::ui::BitmapPainter> painter;
  };

  static void Make(MandBitmap& bitmap, int w, int h, int bytesPerPixel) {
    ASSERT_TRUE(bitmap.Create(w, h, bytesPerPixel));
    Encode(bitmap);
  }

  PaletteColours colours_;
  static inline int waits_ = 0;
};

// --- FillOutside --------------------------------------------------------

struct FillCase {
  const char* name;
  int left, top, w, h;
};

const FillCase kFillCases[] = {
    {"inside", 4, 3, 10, 6},
    {"over the top left", -5, -2, 9, 6},
    {"over the bottom right", 12, 8, 40, 40},
    {"wider than the picture", -3, 4, 100, 3},
    {"taller than the picture", 5, -10, 2, 100},
    {"the whole picture", 0, 0, 15, 12},
    {"wholly outside", 30, 2, 5, 5},
    {"left of it", -9, 2, 5, 5},
    {"empty", 6, 6, 0, 0},
};

bool Inside(const FillCase& c, int x, int y) {
  return x >= c.left && x < c.left + c.w && y >= c.top && y < c.top + c.h;
}

TEST_F(MandBitmapTest, FillOutside_BlackensExactlyWhatLiesOutsideTheRectangle) {
  constexpr int W = 15, H = 12;
  for (const FillCase& c : kFillCases) {
    SCOPED_TRACE(c.name);
    for (int bytes : {1, 4}) {
      Bitmap target;
      ASSERT_TRUE(target.Create(W, H, bytes));
      Encode(target);
      MandBitmap::FillOutside(target, c.left, c.top, c.w, c.h);
      for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
          const Origin o = Decode(target, x, y);
          if (Inside(c, x, y)) {
            EXPECT_TRUE(o.x == x && o.y == y) << bytes << " bytes at " << x << "," << y;
          } else {
            EXPECT_EQ(o.x, -1) << bytes << " bytes at " << x << "," << y;
          }
        }
      }
    }
    // The same strips on a painter, within the display bitmap's size.
    MandBitmap bitmap;
    Make(bitmap, W, H, 1);
    Screen screen(W + 3, H + 3);
    screen.Fill(0xFF);
    bitmap.FillOutside(*screen.dc(), c.left, c.top, c.w, c.h);
    for (int y = 0; y < H + 3; ++y) {
      for (int x = 0; x < W + 3; ++x) {
        const bool black = x < W && y < H && !Inside(c, x, y);
        EXPECT_EQ(screen.IsBlack(x, y), black) << "painter at " << x << "," << y;
      }
    }
  }
}

// --- Scroll, scale, rotate ------------------------------------------------

TEST_F(MandBitmapTest, PreviewScroll_MovesEveryPixelAndBlackensWhatMovedIn) {
  constexpr int W = 15, H = 11;
  const int moves[][2] = {{3, 2}, {-4, 5}, {0, -3}, {-2, -1}, {W + 1, 0}, {0, 0}};
  for (int bytes : {1, 4}) {
    for (const auto& m : moves) {
      SCOPED_TRACE(std::to_string(bytes) + " bytes, by " + std::to_string(m[0]) + "," +
                   std::to_string(m[1]));
      MandBitmap bitmap;
      Make(bitmap, W, H, bytes);
      Screen screen(W, H);
      screen.Fill(0x33);
      bitmap.PreviewScroll(screen.dc(), m[0], m[1]);
      for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
          const int fromX = x - m[0], fromY = y - m[1];
          const bool moved = fromX >= 0 && fromX < W && fromY >= 0 && fromY < H;
          const Origin o = Decode(bitmap, x, y);
          EXPECT_EQ(o.x, moved ? fromX : -1) << x << "," << y;
          EXPECT_EQ(o.y, moved ? fromY : -1) << x << "," << y;
          if (bytes == 1) {
            EXPECT_EQ(PaletteColours::IndexAt(screen.bitmap, x, y),
                      moved ? IndexOf(fromX, fromY) : 0);
          }
        }
      }
    }
  }
}

// Nearest-neighbour scaling of a picture W wide into w pixels at left: the
// pixel x of the result shows a source pixel that the span it covers in the
// source touches (or its neighbour, for the fixed-point stepping).
void ExpectLanding(int x, int left, int size, int w, int from) {
  const double a = double(x - left) * size / w;
  const double b = double(x - left + 1) * size / w;
  EXPECT_GE(from, int(std::floor(a)) - 1) << "pixel " << x;
  EXPECT_LE(from, int(std::ceil(b))) << "pixel " << x;
}

// Checks that the picture holds the W x H picture scaled into (left, top,
// w, h) with black around it.
void ExpectScaled(AbstractBitmap& bitmap, int left, int top, int w, int h) {
  for (int y = 0; y < bitmap.height; ++y) {
    for (int x = 0; x < bitmap.width; ++x) {
      const Origin o = Decode(bitmap, x, y);
      if (x < left || x >= left + w || y < top || y >= top + h) {
        EXPECT_EQ(o.x, -1) << "outside at " << x << "," << y;
        continue;
      }
      ASSERT_NE(o.x, -1) << "inside at " << x << "," << y;
      ExpectLanding(x, left, bitmap.width, w, o.x);
      ExpectLanding(y, top, bitmap.height, h, o.y);
    }
  }
}

struct ScaleCase {
  int x, y;
  double s;
};

TEST_F(MandBitmapTest, PreviewScale_CommitPutsTheScaledPictureIntoTheBitmap) {
  constexpr int W = 16, H = 12;
  const ScaleCase cases[] = {{0, 0, 2.0},  {7, 6, 2.0},   {0, 0, 0.5}, {7, 5, 0.5},
                             {3, 4, 1.37}, {14, 11, 0.3}, {5, 5, 1.0}, {2, 9, 3.5}};
  for (int bytes : {1, 4}) {
    for (const ScaleCase& c : cases) {
      SCOPED_TRACE(std::to_string(bytes) + " bytes, " + std::to_string(c.x) + "," +
                   std::to_string(c.y) + " by " + std::to_string(c.s));
      const int left = int(c.x - c.x * c.s), top = int(c.y - c.y * c.s);
      const int w = int(W * c.s), h = int(H * c.s);
      MandBitmap bitmap;
      Make(bitmap, W, H, bytes);
      Screen screen(W, H);
      // A drag shows the preview and keeps the picture and the scratch image.
      bitmap.PreviewScale(screen.dc(), c.x, c.y, c.s, false);
      EXPECT_TRUE(bitmap.HasScratch());
      EXPECT_EQ(Decode(bitmap, 3, 2).x, 3);
      bitmap.PreviewScale(screen.dc(), c.x, c.y, c.s, true);
      EXPECT_FALSE(bitmap.HasScratch());
      ExpectScaled(bitmap, left, top, w, h);
      if (bytes == 1) {
        for (int y = 0; y < H; ++y) {
          for (int x = 0; x < W; ++x) {
            EXPECT_EQ(PaletteColours::IndexAt(screen.bitmap, x, y), bitmap.GetRow(y)[x]);
          }
        }
      }
      if (c.s == 2.0 || c.s == 0.5) {
        // Exact factors land exactly.
        for (int y = std::max(top, 0); y < std::min(top + h, H); ++y) {
          for (int x = std::max(left, 0); x < std::min(left + w, W); ++x) {
            const Origin o = Decode(bitmap, x, y);
            EXPECT_EQ(o.x, int((x - left) / c.s));
            EXPECT_EQ(o.y, int((y - top) / c.s));
          }
        }
      }
    }
  }
}

TEST_F(MandBitmapTest, PreviewRotate_CommitTurnsThePictureAboutItsCentre) {
  constexpr int W = 40, H = 30;
  const double angles[] = {std::numbers::pi / 2, 0.3, -1.0, std::numbers::pi, 0.0};
  for (double angle : angles) {
    SCOPED_TRACE(angle);
    MandBitmap bitmap;
    Make(bitmap, W, H, 4);
    Screen screen(W, H);
    bitmap.PreviewRotate(screen.dc(), angle, true);
    EXPECT_FALSE(bitmap.HasScratch());
    // Screen y points down: the picture turned by angle shows at a pixel
    // what lies at the pixel turned back by angle (mathematically) about the
    // centre.
    const double c = std::cos(angle), s = std::sin(angle);
    int checked = 0;
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        const double dx = x + 0.5 - W * 0.5, dy = y + 0.5 - H * 0.5;
        const double u = dx * c - dy * s + W * 0.5;
        const double v = dx * s + dy * c + H * 0.5;
        const Origin o = Decode(bitmap, x, y);
        const uint8_t* shown = screen.bitmap.GetPixelAddress(x, y);
        EXPECT_TRUE(shown[0] == bitmap.GetPixelAddress(x, y)[0] &&
                    shown[1] == bitmap.GetPixelAddress(x, y)[1]);
        if (u > 2 && u < W - 2 && v > 2 && v < H - 2) {
          ASSERT_NE(o.x, -1) << x << "," << y;
          // The blit lands within about two pixels of the exact turn; a turn
          // the wrong way or about another point is off by far more.
          EXPECT_NEAR(o.x + 0.5, u, 3.0) << x << "," << y;
          EXPECT_NEAR(o.y + 0.5, v, 3.0) << x << "," << y;
          ++checked;
        } else if (u < -2 || u > W + 2 || v < -2 || v > H + 2) {
          EXPECT_EQ(o.x, -1) << x << "," << y;
        }
      }
    }
    EXPECT_GT(checked, 200);
  }
}

// --- Zoom -----------------------------------------------------------------

TEST_F(MandBitmapTest, ZoomFrameCount_FollowsSpeedAndWheel) {
  const struct {
    int speed;
    bool wheel;
    int frames;
  } cases[] = {{5, false, 5},  {5, true, 5}, {0, false, 30}, {0, true, 10},
               {2, false, 20}, {2, true, 7}, {4, false, 10}, {3, true, 5}};
  for (const auto& c : cases) {
    EXPECT_EQ(app::ZoomFrameCount(c.speed, c.wheel), c.frames) << c.speed << " " << c.wheel;
  }
}

TEST_F(MandBitmapTest, ZoomFrameAt_GrowsFromTheOldPlaceAndNeverBelowOnePixel) {
  // Zoom in by 2 about the centre of 640 x 480 in 20 frames.
  const app::ZoomFrame first = app::ZoomFrameAt(640, 480, 320, 240, 320, 240, 2.0, 1, 20, false);
  EXPECT_NEAR(first.scale, 1.035, 0.0005);
  EXPECT_EQ(first.width, 663);
  EXPECT_EQ(first.height, 497);
  EXPECT_EQ(first.left, -11);
  EXPECT_EQ(first.top, int(240 - 240 * first.scale));
  // The last frame, t = 1, lands the source pixel on the destination.
  const app::ZoomFrame end = app::ZoomFrameAt(640, 480, 100, 50, 320, 240, 4.0, 20, 20, false);
  EXPECT_DOUBLE_EQ(end.scale, 4.0);
  EXPECT_EQ(end.left, 320 - 400);
  EXPECT_EQ(end.top, 240 - 200);
  EXPECT_EQ(end.width, 2560);
  // Two-image mode doubles the scale.
  const app::ZoomFrame two = app::ZoomFrameAt(640, 480, 320, 240, 320, 240, 0.5, 20, 20, true);
  EXPECT_DOUBLE_EQ(two.scale, 1.0);
  EXPECT_EQ(two.left, 0);
  // A frame far too small still draws one pixel.
  const app::ZoomFrame tiny = app::ZoomFrameAt(10, 8, 5, 4, 5, 4, 1e-40, 1, 5, false);
  EXPECT_EQ(tiny.width, 1);
  EXPECT_EQ(tiny.height, 1);
  EXPECT_EQ(tiny.left, 4);
  EXPECT_EQ(tiny.top, 3);
}

// The final preview's place and size are truncated toward zero, as C
// converts: 2.5 gives 2 (not 3), -1.5 gives -1 (not -2), 9.8 gives 9.
TEST_F(MandBitmapTest, PrepareZoom_TruncatesThePlaceAndSizeTowardZero) {
  constexpr int W = 14, H = 12;
  struct Case {
    int srcX, srcY, dstX, dstY;
    double factor;
    int left, top, w, h;
  } cases[] = {{3, 5, 7, 6, 1.5, 2, -1, 21, 18},
               {5, 3, 6, 7, 1.5, -1, 2, 21, 18},
               {9, 2, 4, 1, 0.7, -2, 0, 9, 8}};
  for (int bytes : {1, 4}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << bytes << " " << c.factor);
      MandBitmap bitmap;
      Make(bitmap, W, H, bytes);
      ASSERT_TRUE(bitmap.PrepareZoom(c.srcX, c.srcY, c.dstX, c.dstY, c.factor));
      ExpectScaled(bitmap, c.left, c.top, c.w, c.h);
    }
  }
}

TEST_F(MandBitmapTest, PrepareZoom_KeepsTheOldPictureAndLeavesTheFinalPreview) {
  constexpr int W = 14, H = 12;
  for (int bytes : {1, 4}) {
    SCOPED_TRACE(bytes);
    MandBitmap bitmap;
    Make(bitmap, W, H, bytes);
    // Zoom in by 2: pixel (4, 3) ends at the centre (7, 6).
    ASSERT_TRUE(bitmap.PrepareZoom(4, 3, 7, 6, 2.0));
    EXPECT_TRUE(bitmap.HasZoomSource());
    ExpectScaled(bitmap, 7 - 8, 6 - 6, 28, 24);
    EXPECT_EQ(Decode(bitmap, 7, 6).x, 4);
    EXPECT_EQ(Decode(bitmap, 7, 6).y, 3);
    // The workers start over the preview; the animation still shows the old
    // picture, from the copy.
    bitmap.Clear();
    Screen screen(W, H);
    std::vector<int> centreIndexes;
    app::AnimateZoom(
        bitmap, screen.dc(),
        [&] {
          if (bytes == 1) centreIndexes.push_back(PaletteColours::IndexAt(screen.bitmap, 5, 4));
          EXPECT_FALSE(screen.IsBlack(5, 4));
        },
        4, 3, 7, 6, 2.0, false, false);
    EXPECT_FALSE(bitmap.HasZoomSource());
    EXPECT_FALSE(bitmap.HasScratch());
    // Without the final frame the bitmap is the calculation's, untouched.
    EXPECT_EQ(Decode(bitmap, 7, 6).x, -1);
    if (bytes == 1) {
      ASSERT_EQ(centreIndexes.size(), 19u);
      EXPECT_EQ(centreIndexes.front(), IndexOf(5, 4));  // frame 1 barely moved
    }
  }
}

TEST_F(MandBitmapTest, AnimateZoom_PresentsEachFrameAndPacesAllButOne) {
  const struct {
    int speed;
    bool wheel, final;
    int presents;
  } cases[] = {{2, false, false, 19},
               {2, false, true, 20},
               {2, true, false, 6},
               {5, false, true, 5},
               {0, true, true, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.speed) + " " + std::to_string(c.wheel) + " " +
                 std::to_string(c.final));
    engine::ProgramSettings().zoomSpeed = c.speed;
    MandBitmap bitmap;
    Make(bitmap, 12, 10, 1);
    Screen screen(12, 10);
    int presents = 0;
    waits_ = 0;
    app::AnimateZoom(
        bitmap, screen.dc(), [&] { ++presents; }, 6, 5, 6, 5, 3.0, c.final, c.wheel);
    EXPECT_EQ(presents, c.presents);
    // No wait after the frame before the last.
    EXPECT_EQ(waits_, c.presents - 1);
  }
}

// Zoom in by 2 about (4, 3) to (6, 5) with the final frame: whatever the
// depth, stretch or source, the bitmap ends as the zoomed picture, and that
// is what the window showed last.
TEST_F(MandBitmapTest, AnimateZoom_FinalFrameLandsInTheBitmap) {
  constexpr int W = 12, H = 10;
  for (int bytes : {1, 4}) {
    for (bool custom : {true, false}) {
      for (bool prepared : {true, false}) {
        SCOPED_TRACE(std::to_string(bytes) + " bytes, custom " + std::to_string(custom) +
                     ", prepared " + std::to_string(prepared));
        engine::ProgramSettings().customZoom = custom;
        MandBitmap bitmap;
        Make(bitmap, W, H, bytes);
        if (prepared) {
          ASSERT_TRUE(bitmap.PrepareZoom(4, 3, 6, 5, 2.0));
          bitmap.Clear();
        }
        Screen screen(W, H);
        app::AnimateZoom(bitmap, screen.dc(), {}, 4, 3, 6, 5, 2.0, true, false);
        ExpectScaled(bitmap, 6 - 8, 5 - 6, 24, 20);
        for (int y = 0; y < H; ++y) {
          for (int x = 0; x < W; ++x) {
            const Origin o = Decode(bitmap, x, y);
            if (bytes == 1) {
              // The program's own scaling of a factor of 2 is exact.
              EXPECT_EQ(o.x, (x + 2) / 2);
              EXPECT_EQ(o.y, (y + 1) / 2);
            }
            // The painter's stretch of 8-bit indexes cannot reach the
            // bitmap, which gets the program's own scaling instead.
            if (bytes == 1 && !custom) continue;
            if (bytes == 1) {
              EXPECT_EQ(PaletteColours::IndexAt(screen.bitmap, x, y), bitmap.GetRow(y)[x]);
            } else {
              EXPECT_EQ(0, std::memcmp(screen.bitmap.GetPixelAddress(x, y),
                                       bitmap.GetPixelAddress(x, y), 3));
            }
          }
        }
      }
    }
  }
}

TEST_F(MandBitmapTest, AnimateZoom_ZoomOutFinalFrameIsBlackAroundTheShrunkPicture) {
  // From the bitmap itself (no copy could be made), shrinking onto itself.
  for (bool custom : {true, false}) {
    engine::ProgramSettings().customZoom = custom;
    MandBitmap bitmap;
    Make(bitmap, 15, 12, 1);
    app::AnimateZoom(bitmap, nullptr, {}, 7, 6, 7, 6, 1.0 / 3, true, false);
    ExpectScaled(bitmap, 4, 4, 5, 4);
  }
}

TEST_F(MandBitmapTest, AnimateZoom_CustomStretchOnlyForPalettePictures) {
  const struct {
    int bytes;
    bool customZoom, expectScratch;
  } cases[] = {{1, true, true}, {1, false, false}, {4, true, false}, {4, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.bytes) + " " + std::to_string(c.customZoom));
    engine::ProgramSettings().customZoom = c.customZoom;
    for (bool prepared : {true, false}) {
      MandBitmap bitmap;
      Make(bitmap, 12, 10, c.bytes);
      if (prepared) {
        ASSERT_TRUE(bitmap.PrepareZoom(6, 5, 6, 5, 3.0));
      }
      Screen screen(12, 10);
      std::vector<bool> scratchSeen;
      app::AnimateZoom(
          bitmap, screen.dc(), [&] { scratchSeen.push_back(bitmap.HasScratch()); }, 6, 5, 6, 5, 3.0,
          !prepared, false);
      ASSERT_FALSE(scratchSeen.empty());
      for (bool seen : scratchSeen) EXPECT_EQ(seen, c.expectScratch);
      EXPECT_FALSE(bitmap.HasScratch());
    }
  }
}

TEST_F(MandBitmapTest, AnimateZoom_TooSmallFrameDrawsOnePixel) {
  engine::ProgramSettings().zoomSpeed = 5;  // 5 frames, the first at t = 0.2
  for (bool custom : {true, false}) {
    engine::ProgramSettings().customZoom = custom;
    MandBitmap bitmap;
    Make(bitmap, 10, 8, 1);
    Screen screen(10, 8);
    screen.Fill(0xFF);
    bool first = true;
    app::AnimateZoom(
        bitmap, screen.dc(),
        [&] {
          if (!first) return;
          first = false;
          for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 10; ++x) {
              EXPECT_EQ(screen.IsBlack(x, y), x != 4 || y != 3) << x << "," << y;
            }
          }
        },
        5, 4, 5, 4, 1e-40, false, false);
    EXPECT_FALSE(first);
  }
}

// Zoom out by exactly 2: the old picture (indexes of a 14 x 12 picture)
// shrinks inside the display bitmap, whose border the workers have filled
// with index 200 meanwhile.
TEST_F(MandBitmapTest, AnimateZoom_ZoomOutByTwoShowsTheNewBorderAroundTheOldPicture) {
  constexpr int W = 14, H = 12;
  for (bool custom : {true, false}) {
    engine::ProgramSettings().customZoom = custom;
    MandBitmap bitmap;
    Make(bitmap, W, H, 1);
    ASSERT_TRUE(bitmap.PrepareZoom(7, 6, 7, 6, 0.5));
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        if (bitmap.GetRow(y)[x] == 0) bitmap.GetRow(y)[x] = 200;
      }
    }
    Screen screen(W, H);
    std::vector<int> corner, centre;
    app::AnimateZoom(
        bitmap, screen.dc(),
        [&] {
          corner.push_back(PaletteColours::IndexAt(screen.bitmap, 0, 0));
          centre.push_back(PaletteColours::IndexAt(screen.bitmap, 7, 6));
        },
        7, 6, 7, 6, 0.5, false, false);
    ASSERT_EQ(corner.size(), 19u);
    // Once the old picture has shrunk off the corner, the corner shows the
    // new border, never black.
    for (size_t i = 4; i < corner.size(); ++i) EXPECT_EQ(corner[i], 200) << "frame " << i + 1;
    // The middle is the old picture throughout (200 names no pixel of it).
    for (int index : centre) {
      EXPECT_GT(index, 0);
      EXPECT_NE(index, 200);
    }
  }
}

// A display bitmap that notes every read of its pixels made while the
// workers' paint lock was free for them: such a read races their painting.
class WatchedBitmap : public MandBitmap {
 public:
  explicit WatchedBitmap(std::shared_mutex& lock) : lock_(lock) {}
  uint8_t* GetRow(int y) override {
    Check();
    return MandBitmap::GetRow(y);
  }
  uint8_t* GetPixelAddress(int x, int y) override {
    Check();
    return MandBitmap::GetPixelAddress(x, y);
  }
  bool watching = false;
  int unguardedReads = 0;

 private:
  void Check() {
    if (!watching) return;
    // A worker would get in now exactly when another thread can.
    const bool free = std::async(std::launch::async, [this] {
                        if (!lock_.try_lock_shared()) return false;
                        lock_.unlock_shared();
                        return true;
                      }).get();
    if (free) ++unguardedReads;
  }
  std::shared_mutex& lock_;
};

// Zooming out by 2 reads the display bitmap while the restarted workers paint
// into it: every one of those reads holds their lock.
TEST_F(MandBitmapTest, AnimateZoom_ZoomOutByTwoReadsTheBitmapUnderThePaintLock) {
  std::shared_mutex paintLock;
  WatchedBitmap bitmap(paintLock);
  Make(bitmap, 14, 12, 1);
  ASSERT_TRUE(bitmap.PrepareZoom(7, 6, 7, 6, 0.5));
  Screen screen(14, 12);
  bitmap.watching = true;
  int presents = 0;
  app::AnimateZoom(
      bitmap, screen.dc(),
      [&] {
        // The window's repaint takes the lock itself: it must be free here.
        ASSERT_TRUE(paintLock.try_lock());
        paintLock.unlock();
        ++presents;
      },
      7, 6, 7, 6, 0.5, false, false, &paintLock);
  bitmap.watching = false;
  EXPECT_EQ(presents, 19);
  EXPECT_EQ(bitmap.unguardedReads, 0);
}

// With the whole display bitmap already repainted by the workers (index 200),
// the sharp old picture is the only old one on the screen: in every frame
// exactly the rectangle at scale s / 2, placed by its own truncations.
TEST_F(MandBitmapTest, AnimateZoom_ZoomOutByTwoPlacesTheOldPictureAtHalfTheScale) {
  constexpr int W = 14, H = 12, N = 20;
  struct Case {
    int srcX, srcY, dstX, dstY;
  } cases[] = {{7, 6, 7, 6}, {3, 2, 9, 8}, {12, 10, 2, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.srcX << "," << c.srcY << " to " << c.dstX << "," << c.dstY);
    MandBitmap bitmap;
    Make(bitmap, W, H, 1);
    ASSERT_TRUE(bitmap.PrepareZoom(c.srcX, c.srcY, c.dstX, c.dstY, 0.5));
    for (int y = 0; y < H; ++y) std::memset(bitmap.GetRow(y), 200, W);
    Screen screen(W, H);
    int frame = 0;
    app::AnimateZoom(
        bitmap, screen.dc(),
        [&] {
          ++frame;
          const double t = double(frame) / N;
          const double s2 = std::pow(0.5, t);
          const int left = int((c.dstX - c.srcX) * t + c.srcX - c.srcX * s2);
          const int top = int((c.dstY - c.srcY) * t + c.srcY - c.srcY * s2);
          const int w = int(W * s2), h = int(H * s2);
          for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
              const bool old = x >= left && x < left + w && y >= top && y < top + h;
              const int index = PaletteColours::IndexAt(screen.bitmap, x, y);
              // Old pixels are 1 + x + 16 y; around them the new border or,
              // where the frame does not reach, black.
              const bool oldPixel = index > 0 && index < 200;
              EXPECT_EQ(oldPixel, old) << "frame " << frame << " at " << x << "," << y;
            }
          }
        },
        c.srcX, c.srcY, c.dstX, c.dstY, 0.5, false, false);
    EXPECT_EQ(frame, N - 1);
  }
}

TEST_F(MandBitmapTest, WithoutPixelsEveryPreviewSwitchesItselfOff) {
  MandBitmap bitmap;  // never created: no scratch or copy can be made
  Screen screen(8, 6);
  screen.Fill(0x44);
  EXPECT_FALSE(bitmap.PrepareZoom(1, 1, 2, 2, 2.0));
  EXPECT_FALSE(bitmap.HasZoomSource());
  bitmap.PreviewScale(screen.dc(), 2, 2, 1.5, true);
  bitmap.PreviewRotate(screen.dc(), 0.5, true);
  EXPECT_FALSE(bitmap.HasScratch());
  int presents = 0;
  app::AnimateZoom(
      bitmap, screen.dc(), [&] { ++presents; }, 1, 1, 2, 2, 2.0, true, false);
  EXPECT_EQ(presents, 0);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 8; ++x) EXPECT_EQ(screen.bitmap.GetPixelAddress(x, y)[0], 0x44);
  }
}

// --- Tracing --------------------------------------------------------------

std::vector<std::string> g_marks, g_blocks;
void RecordEvent(const framework::EtwEvent& event) {
  if (!event.text) return;
  if (event.id == framework::kEtwMark) g_marks.push_back(event.text);
  if (event.id == framework::kEtwBegin) g_blocks.push_back(std::string("begin ") + event.text);
  if (event.id == framework::kEtwEnd) g_blocks.push_back(std::string("end ") + event.text);
}

TEST_F(MandBitmapTest, AnimateZoom_TracesItsBlockAndEveryFrame) {
  using namespace framework;
  EtwEnableCallback(kEtwControlEnable, 0, kEtwNormalFrequency, 0, &EtwMainProvider);
  SetEtwEventSink(RecordEvent);
  g_marks.clear(), g_blocks.clear();
  MandBitmap bitmap;
  Make(bitmap, 14, 12, 1);
  ASSERT_TRUE(bitmap.PrepareZoom(7, 6, 7, 6, 0.5));
  app::AnimateZoom(bitmap, nullptr, {}, 7, 6, 7, 6, 0.5, false, false);
  SetEtwEventSink(nullptr);
  EtwEnableCallback(kEtwControlDisable, 0, 0, 0, &EtwMainProvider);

  EXPECT_EQ(g_blocks, (std::vector<std::string>{"begin Zoom bitmap", "end Zoom bitmap"}));
  ASSERT_EQ(g_marks.size(), 2u * 19);
  // Two-image mode: frame 1 at 2 x 0.5^(1/20), then the old picture at half that.
  EXPECT_EQ(g_marks[0], "Drawing stretched bitmap at 1.932 magnification");
  EXPECT_EQ(g_marks[1], "Drawing second bitmap at 0.966 magnification");
}

}  // namespace
