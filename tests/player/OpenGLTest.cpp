// The OpenGL back end on a real X server with Mesa's software rasteriser,
// drawing into a framebuffer object as the export does: the picture against
// the software bilinear one by PSNR (the texture inset scales the picture by
// (kw - 1.1) / kw, so bytes differ), and exact checks of what has one exact
// answer: the pink clear, the black backdrop, the overlay meter's colour,
// the tint of "Show Polys", the frame-rate text.
#include <gtest/gtest.h>
#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

#include <QFontDatabase>
#include <QGuiApplication>
#include <cmath>
#include <memory>

#include "OffscreenGl.h"
#include "framework/Bitmap.h"
#include "player/GlCompositor.h"
#include "player/GlDisplay.h"
#include "player/GlOverlayFont.h"
#include "player/TweenRenderer.h"

namespace player {
namespace {

// The offscreen context with the two things the tests do to its frame.
class GlTarget : public OffscreenGl {
 public:
  void Resize(int width, int height) { ASSERT_TRUE(OffscreenGl::Resize(width, height)); }
  void Fill(float red, float green, float blue) {
    gl->glClearColor(red, green, blue, 1);
    gl->glClear(GL_COLOR_BUFFER_BIT);
  }
  std::unique_ptr<framework::Bitmap> Read() {
    auto frame = std::make_unique<framework::Bitmap>();
    EXPECT_TRUE(ReadGlFrame(gl, Width(), Height(), frame.get()));
    return frame;
  }
};

// A movie of smooth colours in which each keyframe is the 2x zoom of the
// one before about its anchors, as a real movie is: a picture of the plane
// sampled at each keyframe's scale, so that layers meet without seams and
// the two back ends can differ only by how they sample.
struct SmoothMovie {
  SmoothMovie(int bytes, int count, int width, int height) {
    anchors = {{0, 0, 0, 0},
               {width / 2, height / 2, width / 2, height / 2},
               {width / 3, height / 4, width / 2 - 3, height / 2 + 2},
               {width - 12, height - 9, width - 20, height - 15}};
    anchors.resize(size_t(count), {width / 2, height / 2, width / 2, height / 2});
    framework::ColourTableEntry table[256];
    for (int i = 0; i < 256; ++i) {
      const double t = i / 255.0;
      table[i] = {uint8_t(127.5 + 127 * std::sin(3 * t)), uint8_t(255 * t),
                  uint8_t(127.5 + 127 * std::cos(2 * t)), 0};
    }
    // Keyframe k shows the plane point (ox + u s, oy + v s) at (u, v), the
    // centre of pixel (x, y) lying at (x + 0.5, y + 0.5).
    double ox = 0, oy = 0, scale = 1.0 / width;
    for (int k = 0; k < count; ++k) {
      if (k > 0) {
        const FrameAnchor& a = anchors[size_t(k)];
        const double px = ox + a.outerX * scale, py = oy + a.outerY * scale;
        scale /= 2;
        ox = px - a.innerX * scale;
        oy = py - a.innerY * scale;
      }
      auto frame = std::make_unique<NoGdiBitmap>();
      EXPECT_TRUE(frame->Create(width, height, bytes));
      frame->SetColourTable(table, 256);
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          const double u = ox + (x + 0.5) * scale, v = oy + (y + 0.5) * scale;
          uint8_t* p = frame->GetPixelAddress(x, y);
          if (bytes == 1) {
            p[0] = uint8_t(127.5 + 60 * std::sin(3 * u + 2 * v) + 60 * std::sin(11 * u - 7 * v));
          } else {
            p[0] = uint8_t(127.5 + 120 * std::sin(3 * u + 9 * v));
            p[1] = uint8_t(127.5 + 120 * std::cos(8 * u - 2 * v));
            p[2] = uint8_t(127.5 + 60 * std::sin(2 * u) + 60 * std::sin(13 * v + 1));
          }
        }
      }
      keyframes.push_back(std::move(frame));
    }
  }
  // The keyframes as OpenGL holds them: red, green, blue.
  void SwapRedBlue() {
    for (auto& k : keyframes) k->SwapRedBlue();
  }
  int Count() const { return int(keyframes.size()); }

  KeyframeStore keyframes;
  std::vector<FrameAnchor> anchors;
};

double Psnr(framework::AbstractBitmap& a, framework::AbstractBitmap& b) {
  double sum = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      uint8_t p[4], q[4];
      a.GetPixelRGB(p, x, y);
      b.GetPixelRGB(q, x, y);
      for (int c = 0; c < 3; ++c) sum += (p[c] - q[c]) * (p[c] - q[c]);
    }
  }
  const double mse = sum / (3.0 * a.width * a.height);
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

RenderSettings Comparable() {
  RenderSettings settings;
  settings.glSmoothPolys = false;
  settings.glShowPolys = false;
  settings.glOverlayMeter = false;
  return settings;
}

// One OpenGL frame as the display draws it.
std::unique_ptr<framework::Bitmap> DrawGl(GlTarget& target, TweenRenderer& renderer,
                                          const SmoothMovie& movie, double position, int width,
                                          int height, double spin = 0) {
  target.Resize(width, height);
  target.Fill(1, 1, 1);
  renderer.outputWidth = width;
  renderer.outputHeight = height;
  BeginGlFrame(target.gl, movie.keyframes[0]->width, movie.keyframes[0]->height, width, height,
               spin);
  EXPECT_TRUE(renderer.DrawFrame(movie.keyframes, movie.anchors, position, movie.Count(), 0));
  return target.Read();
}

TEST(OpenGL, ThePictureMatchesTheSoftwareBilinearOne) {
  GlTarget target;
  ASSERT_NE(target.gl, nullptr) << "no OpenGL 1.1 context";
  for (int bytes : {1, 3}) {
    SmoothMovie software(bytes, 6, 160, 120);
    SmoothMovie opengl(bytes, 6, 160, 120);
    opengl.SwapRedBlue();
    RenderSettings settings = Comparable();
    TweenRenderer soft(settings);
    settings.useOpenGL = true;
    TweenRenderer gl(settings);
    gl.AttachOpenGL(target.gl);
    for (double position : {0.0, 0.25, 0.5, 0.848, 0.99, 2.0, 2.5, 5.0, 5.7}) {
      for (const auto& [width, height] : {std::pair{160, 120}, {320, 240}, {64, 48}, {200, 150}}) {
        SCOPED_TRACE(std::to_string(bytes) + " bytes, position " + std::to_string(position) +
                     " at " + std::to_string(width) + "x" + std::to_string(height));
        soft.outputWidth = width;
        soft.outputHeight = height;
        ASSERT_TRUE(
            soft.DrawFrame(software.keyframes, software.anchors, position, software.Count(), 0));
        auto glFrame = DrawGl(target, gl, opengl, position, width, height);
        EXPECT_GT(Psnr(soft.Output(), *glFrame), 40);
      }
    }
    // 16-bit textures, dithered or not, stay close: 5 bits a channel.
    for (bool dither : {false, true}) {
      gl.settings.gl16BitTextures = true;
      gl.settings.glTextureDithering = dither;
      gl.DeleteTextures();
      soft.outputWidth = 320;
      soft.outputHeight = 240;
      ASSERT_TRUE(soft.DrawFrame(software.keyframes, software.anchors, 0.5, 6, 0));
      auto glFrame = DrawGl(target, gl, opengl, 0.5, 320, 240);
      EXPECT_GT(Psnr(soft.Output(), *glFrame), 36) << dither;
    }
    gl.DetachOpenGL();
  }
}

uint32_t Pixel(framework::AbstractBitmap& frame, int x, int y) {
  uint8_t p[4];
  frame.GetPixelRGB(p, x, y);
  return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// The pink clear covers a frame in which no layer draws; without it the
// frame keeps what it held.
TEST(OpenGL, ClearToPinkCoversAnEmptyFrame) {
  GlTarget target;
  ASSERT_NE(target.gl, nullptr);
  SmoothMovie movie(3, 2, 64, 48);
  for (bool pink : {true, false}) {
    target.Resize(40, 30);
    target.Fill(0, 1, 0);
    GlCompositor compositor(target.gl);
    compositor.Prepare(64, 48);
    RenderSettings settings;
    settings.glClearToPink = pink;
    settings.glOverlayMeter = false;
    EXPECT_FALSE(compositor.Draw({}, {movie.keyframes, 2, 0, 0, {}}, settings, 40, 30));
    auto frame = target.Read();
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 40; ++x) {
        ASSERT_EQ(Pixel(*frame, x, y), pink ? 0xcc0099u : 0x00ff00u) << x << "," << y;
      }
    }
  }
}

// Turned by 45 degrees at position 0 the picture leaves the corners of the
// view to the black backdrop, over whatever the frame held.
TEST(OpenGL, TheBackdropIsBlackInTheCornersOfATurnedFrame) {
  GlTarget target;
  ASSERT_NE(target.gl, nullptr);
  SmoothMovie movie(3, 4, 160, 120);
  RenderSettings settings;
  settings.useOpenGL = true;
  TweenRenderer renderer(settings);
  renderer.AttachOpenGL(target.gl);
  auto frame = DrawGl(target, renderer, movie, 0, 160, 120, 45);
  for (const auto& [x, y] : {std::pair{0, 0}, {159, 0}, {0, 119}, {159, 119}, {3, 5}}) {
    EXPECT_EQ(Pixel(*frame, x, y), 0u) << x << "," << y;
  }
  EXPECT_NE(Pixel(*frame, 80, 60), 0u);
  renderer.DetachOpenGL();
}

// The meter, (40, 40, 150) at 150/255, runs from the left to the position
// across the top 2% of the view; the rest of the frame is as without it.
TEST(OpenGL, TheOverlayMeterBlendsItsColourOverThePicture) {
  GlTarget target;
  ASSERT_NE(target.gl, nullptr);
  SmoothMovie movie(3, 5, 160, 120);
  movie.SwapRedBlue();
  RenderSettings settings = Comparable();
  settings.useOpenGL = true;
  TweenRenderer renderer(settings);
  renderer.AttachOpenGL(target.gl);
  auto plain = DrawGl(target, renderer, movie, 2, 400, 300);
  renderer.settings.glOverlayMeter = true;
  auto metered = DrawGl(target, renderer, movie, 2, 400, 300);
  int inside = 0;
  for (int y = 0; y < 300; ++y) {
    for (int x = 0; x < 400; ++x) {
      uint8_t under[4], over[4];
      plain->GetPixelRGB(under, x, y);
      metered->GetPixelRGB(over, x, y);
      // Rows 0..5 (the top 0.04 of a 2-unit height) and columns 0..199.
      if (y < 6 && x < 200) {
        ++inside;
        const int meter[3] = {150, 40, 40};  // blue, green, red
        for (int c = 0; c < 3; ++c) {
          const double expected = (meter[c] * 150 + under[c] * 105) / 255.0;
          ASSERT_NEAR(over[c], expected, 1) << x << "," << y;
        }
      } else {
        ASSERT_EQ(Pixel(*metered, x, y), Pixel(*plain, x, y)) << x << "," << y;
      }
    }
  }
  EXPECT_EQ(inside, 6 * 200);
  renderer.DetachOpenGL();
}

// "Show Polys" draws odd keyframes in (215, 215, 88), even ones white.
TEST(OpenGL, ShowPolysTintsOddKeyframes) {
  GlTarget target;
  ASSERT_NE(target.gl, nullptr);
  SmoothMovie movie(3, 4, 64, 48);
  for (auto& keyframe : movie.keyframes) {
    for (int y = 0; y < 48; ++y) std::fill_n(keyframe->GetRow(y), 64 * 3, 255);
  }
  RenderSettings settings = Comparable();
  settings.useOpenGL = true;
  settings.glShowPolys = true;
  TweenRenderer renderer(settings);
  renderer.AttachOpenGL(target.gl);
  for (int position : {1, 2}) {
    auto frame = DrawGl(target, renderer, movie, position, 64, 48);
    // Away from the deeper layer in the middle.
    EXPECT_EQ(Pixel(*frame, 2, 2), position % 2 ? 0xd7d758u : 0xffffffu) << position;
  }
  renderer.DetachOpenGL();
}

// The frame-rate line: nothing on the first frame, then cyan text with a
// dark shadow in the bottom-left corner and nothing elsewhere.
TEST(OpenGL, TheFrameRateSitsInTheBottomLeftCorner) {
  GlTarget target;
  ASSERT_NE(target.gl, nullptr);
  target.Resize(300, 200);
  GlOverlayFont font;
  font.Create(target.gl, QFontDatabase::systemFont(QFontDatabase::GeneralFont));
  ASSERT_TRUE(font.HasAtlas());
  ASSERT_GT(font.LineHeight(), 4);
  const int grey = 128;
  target.Fill(grey / 255.0f, grey / 255.0f, grey / 255.0f);
  font.DrawFrameRate(300, 200, 10.0);
  auto first = target.Read();
  for (int y = 0; y < 200; y += 7) {
    for (int x = 0; x < 300; x += 7) ASSERT_EQ(Pixel(*first, x, y), 0x808080u);
  }
  font.DrawFrameRate(300, 200, 10.03125);  // 32 frames a second
  auto frame = target.Read();
  const int width = font.Measure("032.00 (032-032)");
  int cyan = 0, dark = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 300; ++x) {
      const uint32_t p = Pixel(*frame, x, y);
      if (p == 0x808080u) continue;
      // Glyphs and their shadows, one pixel past the text's box at most.
      ASSERT_GE(y, 200 - font.LineHeight() - 1) << x << "," << y;
      ASSERT_LE(x, width + 1) << x << "," << y;
      cyan += p == 0x00ffffu;
      dark += (p & 0xff) < grey && ((p >> 8) & 0xff) < grey;
    }
  }
  EXPECT_GT(cyan, 20);
  EXPECT_GT(dark, 10);
  FrameRateRing ring;
  EXPECT_FALSE(ring.Record(1));
  EXPECT_TRUE(ring.Record(1.5));
  EXPECT_TRUE(ring.Record(1.75));
  EXPECT_EQ(ring.Text(), "003.00 (002-004)");
  for (double t : {2.0, 2.125, 2.25, 2.375, 2.5}) ring.Record(t);
  EXPECT_EQ(ring.Count(), 5);
  EXPECT_EQ(ring.Text(), "007.20 (004-008)");
  // Two frames at one instant have no rate; the ring keeps its last five.
  EXPECT_TRUE(ring.Record(2.5));
  EXPECT_EQ(ring.Text(), "007.20 (004-008)");
}

}  // namespace
}  // namespace player

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
#ifdef __SANITIZE_ADDRESS__
  // Leaks are looked for now, every test's objects gone, while the GL
  // driver is still loaded: what the driver keeps for itself is then still
  // within its reach, not yet unlinked (and unnamed) by its unloading.
  __lsan_do_leak_check();
#endif
  return result;
}
