/*
 * Checks how a position in a zoom movie turns into a stack of keyframe layers, and how the
 * software renderer draws that stack. The RenderLayers tests compare the rectangles and alphas
 * from BuildRenderLayers with figures worked out by hand, without drawing a pixel. The
 * TweenRenderer tests draw a TestMovie through Draw, flatten the output with Pixels and compare it
 * with the reference renderer, a second renderer or layers blended one by one. Output size and
 * settings live in the renderer, and its output bitmap outlasts a frame, which several tests rely
 * on. The last test covers storing the render switches.
 */
#include "player/TweenRenderer.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cmath>
#include <random>
#include <tuple>

#include "ReferenceRenderer.h"
#include "TestSettingsStore.h"
#include "player/PlayerSettings.h"

namespace player {

namespace {

// A movie of count keyframes of 64 x 48 made up here: smooth colours with
// some sharp edges, 8-bit (indexes through a table) or 24-bit.
struct TestMovie {
  // The generator is seeded from depth and count, so the same arguments give the same movie in
  // every run. Creation is checked with EXPECT_TRUE because a fatal assertion returns from its
  // function and cannot stand in a constructor.
  TestMovie(int bytes, int count = 4, int width = 64, int height = 48) {
    std::mt19937 random(uint32_t(bytes * 100 + count));
    framework::ColourTableEntry table[256];
    for (int i = 0; i < 256; ++i) {
      table[i] = {uint8_t(i * 3), uint8_t(255 - i), uint8_t(i * 7 + 11), 0};
    }
    for (int k = 0; k < count; ++k) {
      auto frame = std::make_unique<NoGdiBitmap>();
      EXPECT_TRUE(frame->Create(width, height, bytes));
      frame->SetColourTable(table, 256);
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width * bytes; ++x) {
          // In a keyframe one pixel in nine along a row is random, on a diagonal that moves by one
          // from keyframe to keyframe. In 24-bit rows x counts bytes, so x / bytes makes the three
          // channels of a pixel an edge together, while the smooth part runs on by 5 from channel
          // to channel.
          const bool edge = (x / bytes + y + k) % 9 == 0;
          frame->GetRow(y)[x] = uint8_t(edge ? random() : (x * 5 + y * 3 + k * 40) & 0xff);
        }
      }
      keyframes.push_back(std::move(frame));
    }
    // Entry k ties a pixel of keyframe k - 1 (first pair) to a pixel of keyframe k (second pair);
    // entry 0 ties nothing. Entry 3 uses the bottom right pixel (63, 47), so the deeper keyframe
    // hangs over the edge.
    anchors = {{0, 0, 0, 0},     {20, 15, 25, 18}, {40, 30, 33, 27},
               {63, 47, 60, 40}, {2, 3, 30, 24},   {31, 23, 31, 23}};
    // Up to six keyframes get a made-up anchor; a longer movie would be padded with default ones.
    anchors.resize(size_t(count));
  }
  // The pointers are borrowed for the reference renderer and last no longer than this movie.
  std::vector<NoGdiBitmap*> Pointers() const {
    std::vector<NoGdiBitmap*> out;
    for (const auto& k : keyframes) out.push_back(k.get());
    return out;
  }
  int Count() const { return int(keyframes.size()); }

  KeyframeStore keyframes;
  std::vector<FrameAnchor> anchors;
};

// True picks the blended 32-bit path, false nearest-neighbour copies. The other switches keep
// their defaults.
RenderSettings Software(bool bilinear) {
  RenderSettings settings;
  settings.softwareBilinear2 = bilinear;
  return settings;
}

// The size goes into the renderer first because DrawFrame takes it from there and not from its
// arguments. The result is false when no frame was drawn.
bool Draw(TweenRenderer& renderer, const TestMovie& movie, double position, int ow, int oh,
          int cycle = 0) {
  renderer.outputWidth = ow;
  renderer.outputHeight = oh;
  return renderer.DrawFrame(movie.keyframes, movie.anchors, position, movie.Count(), cycle);
}

// Copies width * bytesPerPixel bytes a row, so any padding at the end of a row stays out of the
// comparisons.
std::vector<uint8_t> Pixels(framework::AbstractBitmap& bitmap) {
  std::vector<uint8_t> out;
  for (int y = 0; y < bitmap.height; ++y) {
    const uint8_t* row = bitmap.GetRow(y);
    out.insert(out.end(), row, row + size_t(bitmap.width * bitmap.bytesPerPixel));
  }
  return out;
}

TEST(RenderLayers, PlaceEachKeyframeWhereItsAnchorsPutIt) {
  const double r2 = std::sqrt(2.0);
  const std::vector<FrameAnchor> centred(3, FrameAnchor{320, 240, 320, 240});
  // Entry 1 ties (100, 80) in keyframe 0 to (115, 90) in keyframe 1. Half way between them the
  // shared point lies at the mean, (107.5, 85), and both keyframes are placed through it: keyframe
  // 0 starts at x = 107.5 - 100 * 1.4142 = -33.9.
  const std::vector<FrameAnchor> offCentre = {{}, {100, 80, 115, 90}, {320, 240, 320, 240}};
  // Keyframe i is drawn ow * 2^(position - i) wide. The alpha of a layer above the base is (width
  // / 640 - 0.5) / 0.4, held between 0 and 1: at position 0.5 keyframe 1 is 452.5 wide, 0.707 of
  // its size, which gives 0.518. Where the output is narrower than a keyframe the stack starts
  // coarser: at position 2 and 200 wide, keyframe 0 is the opaque base at 800 wide.
  const struct {
    const char* name;
    const std::vector<FrameAnchor>& anchors;
    double position;
    int ow, oh;
    LayerMode mode;
    // In drawing order, the coarsest first, so that a deeper layer lies over the ones before it.
    std::vector<RenderLayer> layers;
  } cases[] = {
      {"integer position fills the output",
       centred,
       1,
       640,
       480,
       LayerMode::kBilinear,
       {{1, 0, 0, 640, 480, 1}, {2, 160, 120, 320, 240, 0}}},
      {"half way",
       centred,
       0.5,
       640,
       480,
       LayerMode::kBilinear,
       {{0, 320 - 320 * r2, 240 - 240 * r2, 640 * r2, 480 * r2, 1},
        {1, 320 - 160 * r2, 240 - 120 * r2, 320 * r2, 240 * r2, (r2 / 2 - 0.5) / 0.4},
        {2, 320 - 80 * r2, 240 - 60 * r2, 160 * r2, 120 * r2, 0}}},
      {"anchor point slides",
       offCentre,
       0.5,
       640,
       480,
       LayerMode::kBilinear,
       {{0, 107.5 - 100 * r2, 85 - 80 * r2, 640 * r2, 480 * r2, 1},
        {1, 107.5 - 115 * r2 / 2, 85 - 90 * r2 / 2, 320 * r2, 240 * r2, (r2 / 2 - 0.5) / 0.4},
        // placed through keyframe 2's anchor, from keyframe 1's corner
        {2, 107.5 - 115 * r2 / 2 + 320 * r2 / 2 - 320 * r2 / 4,
         85 - 90 * r2 / 2 + 240 * r2 / 2 - 240 * r2 / 4, 160 * r2, 120 * r2, 0}}},
      {"last keyframe: nothing deeper",
       centred,
       2,
       640,
       480,
       LayerMode::kBilinear,
       {{2, 0, 0, 640, 480, 1}}},
      {"past the last keyframe: magnified",
       centred,
       3.5,
       640,
       480,
       LayerMode::kBilinear,
       {{2, 320 - 320 * 2 * r2, 240 - 240 * 2 * r2, 1280 * r2, 960 * r2, 1}}},
      {"small output: coarser layers below",
       centred,
       2,
       200,
       150,
       LayerMode::kBilinear,
       {{0, -300, -225, 800, 600, 1},
        {1, -100, -75, 400, 300, (400 / 640.0 - 0.5) / 0.4},
        {2, 0, 0, 200, 150, 0}}},
      {"wide output: no coarser layer in software",
       centred,
       1,
       1000,
       750,
       LayerMode::kBilinear,
       {{1, 0, 0, 1000, 750, 1}, {2, 250, 187.5, 500, 375, (500 / 640.0 - 0.5) / 0.4}}},
      {"wide output: OpenGL adds keyframe 0 and the backdrop",
       centred,
       1,
       1000,
       750,
       LayerMode::kOpenGL,
       {{kBackdropLayer, -17500, -17500, 35000, 35000, 1},
        {0, -500, -375, 2000, 1500, 1},
        {1, 0, 0, 1000, 750, 1},
        {2, 250, 187.5, 500, 375, (500 / 640.0 - 0.5) / 0.4}}},
      {"OpenGL at keyframe 0: the backdrop alone",
       centred,
       0,
       1000,
       750,
       LayerMode::kOpenGL,
       {{kBackdropLayer, -17500, -17500, 35000, 35000, 1},
        {0, 0, 0, 1000, 750, 1},
        {1, 250, 187.5, 500, 375, (500 / 640.0 - 0.5) / 0.4},
        {2, 375, 281.25, 250, 187.5, 0}}},
      {"plain: all opaque, no coarser layer",
       centred,
       2,
       200,
       150,
       LayerMode::kPlain,
       {{2, 0, 0, 200, 150, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<RenderLayer> layers;
    BuildRenderLayers({3, 640, 480, c.anchors}, c.position, c.ow, c.oh, c.mode, &layers);
    // Fatal on purpose: the loop below indexes both lists with the same k.
    ASSERT_EQ(layers.size(), c.layers.size());
    for (size_t k = 0; k < layers.size(); ++k) {
      EXPECT_EQ(layers[k].index, c.layers[k].index) << k;
      EXPECT_NEAR(layers[k].x, c.layers[k].x, 1e-9) << k;
      EXPECT_NEAR(layers[k].y, c.layers[k].y, 1e-9) << k;
      EXPECT_NEAR(layers[k].width, c.layers[k].width, 1e-9) << k;
      EXPECT_NEAR(layers[k].height, c.layers[k].height, 1e-9) << k;
      EXPECT_NEAR(layers[k].alpha, c.layers[k].alpha, 1e-12) << k;
    }
  }
}

TEST(RenderLayers, DeeperLayersFadeInByTheirSizeUpToTheirLimit) {
  const std::vector<FrameAnchor> centred(14, FrameAnchor{32, 24, 32, 24});
  std::vector<RenderLayer> layers;
  // Drawn at 0.7 of its size a deeper layer is half transparent.
  BuildRenderLayers({14, 64, 48, centred}, std::log2(1.4), 64, 48, LayerMode::kBilinear, &layers);
  EXPECT_NEAR(layers[1].alpha, 0.5, 1e-12);
  // At 0.9 it is opaque.
  BuildRenderLayers({14, 64, 48, centred}, std::log2(1.8), 64, 48, LayerMode::kBilinear, &layers);
  EXPECT_NEAR(layers[1].alpha, 1, 1e-12);
  // Thirteen keyframes lie deeper than the base here, so it is the limit of the mode that cuts the
  // list and not the end of the movie.
  EXPECT_EQ(layers.size(), 11u);  // the base and 10 deeper
  BuildRenderLayers({14, 64, 48, centred}, 0, 64, 48, LayerMode::kPlain, &layers);
  EXPECT_EQ(layers.size(), 4u);  // the base and 3 deeper
  // The vector still holds the layers of the call before, so this also shows that a position that
  // is no finite number empties it.
  for (const double bad : {NAN, INFINITY, -INFINITY}) {
    BuildRenderLayers({14, 64, 48, centred}, bad, 64, 48, LayerMode::kBilinear, &layers);
    EXPECT_TRUE(layers.empty());
  }
  // Below 0 the first keyframe, shrunk.
  BuildRenderLayers({14, 64, 48, centred}, -1, 64, 48, LayerMode::kBilinear, &layers);
  EXPECT_EQ(layers[0].index, 0);
  // One zoom before keyframe 0 gives 64 * 2^-1 = 32.
  EXPECT_DOUBLE_EQ(layers[0].width, 32);
  // However far from the movie, every rectangle stays a finite one.
  const std::vector<FrameAnchor> offCentre = {{}, {100, 80, 115, 90}, {3, 200, 60, 2}};
  for (const LayerMode mode : {LayerMode::kPlain, LayerMode::kBilinear, LayerMode::kOpenGL}) {
    // 1025 zooms past the last keyframe the plain scale would be 2^1025, more than a double holds;
    // the negative positions go the other way, towards a width of nothing.
    for (const double far : {-1e300, -2000.0, 2 + 1025.0, 2 + 1e6, 1e300}) {
      BuildRenderLayers({3, 320, 240, offCentre}, far, 640, 480, mode, &layers);
      ASSERT_FALSE(layers.empty());
      for (const RenderLayer& layer : layers) {
        EXPECT_TRUE(std::isfinite(layer.x) && std::isfinite(layer.y) &&
                    std::isfinite(layer.width) && std::isfinite(layer.height) &&
                    std::isfinite(layer.alpha))
            << int(mode) << " " << far << ": " << layer.x << " " << layer.width;
        const LayerHole hole = HoleOf(layer);
        // The bounds of a hole are inclusive, so an empty one may have left one past right, but no
        // further.
        EXPECT_LE(hole.left, hole.right + 1);
      }
    }
  }
}

// The bilinear frame against the reference, within one step per channel.
TEST(TweenRenderer, BilinearFramesMatchTheReference) {
  for (const int bytes : {1, 3}) {
    const TestMovie movie(bytes);
    // The keyframe's own size, twice that, a reduction that brings coarser layers in, and a size
    // of no simple ratio.
    for (const auto& [ow, oh] : {std::pair{64, 48}, {128, 96}, {26, 19}, {77, 53}}) {
      // 0.848 lies just past log2(1.8): at 64 pixels wide the next keyframe is drawn at 0.900002
      // of its size, where its alpha has just reached 1. 0.99 and 2.99 come right before a change
      // of base, and 3.7 is past the last keyframe.
      for (const double position : {0.0, 1.0, 2.0, 3.0, 0.25, 0.5, 0.848, 0.99, 1.5, 2.99, 3.7}) {
        for (const int cycle : {0, 5}) {
          SCOPED_TRACE(testing::Message() << bytes << " bytes, " << ow << " x " << oh << " at "
                                          << position << " cycle " << cycle);
          TweenRenderer renderer(Software(true));
          ASSERT_TRUE(Draw(renderer, movie, position, ow, oh, cycle));
          // The reference gets cycle 0 for 24-bit movies: without a colour table a frame must look
          // the same at cycle 5 as at cycle 0.
          std::vector<uint8_t> want(size_t(ow * oh * 4), 0);
          reference::DrawBilinear(movie.Pointers(), movie.anchors, position, ow, oh,
                                  bytes == 1 ? cycle : 0, false, &want);
          const std::vector<uint8_t> got = Pixels(renderer.Output());
          int worst = 0;
          // The bytes are promoted to int before the subtraction, so a difference below zero does
          // not wrap. The fourth byte of a pixel is compared as well.
          for (size_t i = 0; i < got.size(); ++i)
            worst = std::max(worst, std::abs(got[i] - want[i]));
          EXPECT_LE(worst, 1);
        }
      }
    }
  }
}

// At a keyframe the layers cover the whole output, even where rounding puts
// a layer's edge a hair inside a column: a frame drawn after another is the
// frame drawn afresh, with nothing of the one before left in it.
TEST(TweenRenderer, AFrameAtAKeyframeLeavesNothingOfTheFrameBefore) {
  for (const auto& [kw, kh, ow, oh, position] : {std::tuple{640, 480, 101, 77, 0.0},
                                                 {640, 480, 333, 250, 1.0},
                                                 {640, 480, 333, 250, 2.0},
                                                 {640, 480, 1021, 767, 1.0},
                                                 {100, 75, 1021, 767, 1.0},
                                                 {100, 75, 101, 77, 0.0}}) {
    SCOPED_TRACE(testing::Message()
                 << kw << " x " << kh << " into " << ow << " x " << oh << " at " << position);
    const TestMovie movie(3, 4, kw, kh);
    TweenRenderer afresh(Software(true));
    ASSERT_TRUE(Draw(afresh, movie, position, ow, oh));
    TweenRenderer after(Software(true));
    // The frame at 2.5 fills the bitmap that the next frame is drawn into. A row or column which
    // that next frame failed to cover would keep these bytes and be counted as stale below.
    ASSERT_TRUE(Draw(after, movie, 2.5, ow, oh));
    ASSERT_TRUE(Draw(after, movie, position, ow, oh));
    const std::vector<uint8_t> want = Pixels(afresh.Output()), got = Pixels(after.Output());
    ASSERT_EQ(got.size(), want.size());
    size_t stale = 0;
    for (size_t i = 0; i < got.size(); ++i) stale += got[i] != want[i];
    EXPECT_EQ(stale, 0u);
  }
  // A layer a hair inside or outside the output's edges draws what it draws
  // on them.
  const TestMovie movie(3);
  LayerBlender blender;
  framework::Bitmap exact, nudged;
  ASSERT_TRUE(exact.Create(64, 48, 4));
  ASSERT_TRUE(nudged.Create(64, 48, 4));
  ASSERT_TRUE(blender.BlendLayer(*movie.keyframes[0], &exact, 0, 0, 64, 48, 0, 0, 64, 48, {}, 1, 0,
                                 0, false));
  // 1e-14 puts the left edge just inside column 0 and the right edge just past 64; -1e-13 puts the
  // left edge just outside and the right edge just short of 64. Neither may cost a column or a
  // row.
  for (const double hair : {1e-14, -1e-13}) {
    // A fill value makes an uncovered pixel show up, where a fresh bitmap could hide it.
    for (int y = 0; y < 48; ++y) std::fill_n(nudged.GetRow(y), 64 * 4, uint8_t(77));
    ASSERT_TRUE(blender.BlendLayer(*movie.keyframes[0], &nudged, hair, hair, 64, 48, 0, 0, 64, 48,
                                   {}, 1, 0, 0, false));
    EXPECT_EQ(Pixels(nudged), Pixels(exact)) << hair;
  }
}

TEST(TweenRenderer, TintedLayersMatchTheReference) {
  const TestMovie movie(3);
  RenderSettings settings = Software(true);
  // Despite its prefix this switch acts on the software path too: it tints the layers, which the
  // reference does when its last flag is true.
  settings.glShowPolys = true;
  for (const double position : {0.0, 0.5, 0.848, 2.25}) {
    TweenRenderer renderer(settings);
    ASSERT_TRUE(Draw(renderer, movie, position, 77, 53));
    std::vector<uint8_t> want(77 * 53 * 4, 0);
    reference::DrawBilinear(movie.Pointers(), movie.anchors, position, 77, 53, 0, true, &want);
    const std::vector<uint8_t> got = Pixels(renderer.Output());
    int worst = 0;
    for (size_t i = 0; i < got.size(); ++i) worst = std::max(worst, std::abs(got[i] - want[i]));
    EXPECT_LE(worst, 1) << position;
  }
}

TEST(TweenRenderer, IntegerPositionsAtKeyframeSizeShowTheKeyframe) {
  for (const int bytes : {1, 3}) {
    const TestMovie movie(bytes);
    for (int i = 0; i < movie.Count(); ++i) {
      TweenRenderer renderer(Software(true));
      // At 64 x 48 the base is drawn at its own size, so no coarser layer is needed, and the next
      // keyframe is at half size, where its alpha is (0.5 - 0.5) / 0.4 = 0. What remains is
      // keyframe i alone, so the match is exact.
      ASSERT_TRUE(Draw(renderer, movie, i, 64, 48));
      const NoGdiBitmap& key = *movie.keyframes[size_t(i)];
      for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
          const uint8_t* got = renderer.Output().GetPixelAddress(x, y);
          uint8_t want[4];
          // GetPixelRGB is called on a const reference here; the cast is legal because the
          // keyframe itself was not created const. It gives 8-bit pixels through the colour table.
          // The fourth output byte is left out of the comparison.
          const_cast<NoGdiBitmap&>(key).GetPixelRGB(want, x, y);
          ASSERT_EQ(std::memcmp(got, want, 3), 0) << bytes << " " << i << ": " << x << " " << y;
        }
      }
    }
  }
}

TEST(TweenRenderer, HolesChangeNothingButTheWork) {
  // The frame drawn with every layer whole, one over the other.
  const TestMovie movie(3, 6);
  // Counts layers that lie under an opaque one, where the renderer may leave out the covered part.
  // At position 0 and 150 wide, keyframe 1 is 75 pixels wide, more than 0.9 * 64 = 57.6, so it is
  // opaque and keyframe 0 counts.
  int holes = 0;
  for (const double position : {0.0, 0.3, 0.5, 0.848, 1.2, 3.5}) {
    for (const auto& [ow, oh] : {std::pair{64, 48}, {150, 97}}) {
      TweenRenderer renderer(Software(true));
      ASSERT_TRUE(Draw(renderer, movie, position, ow, oh));
      framework::Bitmap whole;
      ASSERT_TRUE(whole.Create(ow, oh, 4));
      LayerBlender blender;
      // Repeats the renderer's own list in its order but with an empty hole each time, so every
      // covered pixel is drawn and then drawn over.
      for (size_t k = 0; k < renderer.Layers().size(); ++k) {
        const RenderLayer& layer = renderer.Layers()[k];
        if (k + 1 < renderer.Layers().size() && renderer.Layers()[k + 1].alpha >= 1) ++holes;
        // A layer of alpha 0 adds nothing to the picture; it is in the list all the same.
        if (layer.alpha <= 0) continue;
        blender.BlendLayer(*movie.keyframes[size_t(layer.index)], &whole, layer.x, layer.y,
                           layer.width, layer.height, 0, 0, 64, 48, LayerHole{}, layer.alpha,
                           layer.index, 0, false);
      }
      EXPECT_EQ(Pixels(renderer.Output()), Pixels(whole)) << position << " " << ow;
    }
  }
  // Without this the comparison could pass with no hole ever cut.
  EXPECT_GT(holes, 5);
}

TEST(TweenRenderer, PlainFramesAreNearestNeighbourCopies) {
  for (const int bytes : {1, 3}) {
    const TestMovie movie(bytes, 6);
    for (const auto& [ow, oh] : {std::pair{64, 48}, {128, 96}, {26, 19}, {77, 53}}) {
      for (const double position : {0.0, 0.25, 0.5, 0.848, 2.0, 4.99, 5.0, 6.3}) {
        TweenRenderer renderer(Software(false));
        ASSERT_TRUE(Draw(renderer, movie, position, ow, oh));
        // This path keeps 8-bit movies as indexes and turns 24-bit ones into 32-bit pixels. Pixels
        // are copied and not mixed, so the comparison below allows no difference.
        const int outBytes = bytes == 1 ? 1 : 4;
        ASSERT_EQ(renderer.Output().bytesPerPixel, outBytes);
        std::vector<uint8_t> want(size_t(ow * oh * outBytes), 0);
        reference::DrawPlain(movie.Pointers(), movie.anchors, position, ow, oh, outBytes, &want);
        EXPECT_EQ(Pixels(renderer.Output()), want) << bytes << " " << ow << " " << position;
      }
    }
  }
}

TEST(TweenRenderer, RefusesWhatItCannotDraw) {
  const TestMovie movie(3);
  TweenRenderer renderer(Software(true));
  for (const double bad : {NAN, INFINITY, -INFINITY})
    EXPECT_FALSE(Draw(renderer, movie, bad, 64, 48));
  EXPECT_FALSE(Draw(renderer, movie, 1, 0, 48));
  // An empty movie is refused even though its count of 0 agrees with its store.
  EXPECT_FALSE(renderer.DrawFrame({}, {}, 0, 0, 0));
  EXPECT_FALSE(renderer.DrawFrame(movie.keyframes, movie.anchors, 0, 9, 0));  // more than there are
  // Below the first keyframe: drawn, shrunk.
  EXPECT_TRUE(Draw(renderer, movie, -0.5, 64, 48));
  // With useOpenGL set DrawFrame declines, even though softwareBilinear2 is on as well.
  RenderSettings gl = Software(true);
  gl.useOpenGL = true;
  TweenRenderer glRenderer(gl);
  EXPECT_FALSE(Draw(glRenderer, movie, 1, 64, 48));  // the OpenGL back end's frame
}

// Far before or past the movie every layer is smaller than a pixel or wider
// than a path draws: the frame before stays and is not reported as drawn.
TEST(TweenRenderer, PositionsWhereNoLayerDrawsAreNotFrames) {
  const TestMovie movie(3);
  for (const bool bilinear : {true, false}) {
    TweenRenderer renderer(Software(bilinear));
    ASSERT_TRUE(Draw(renderer, movie, 3, 64, 48));
    const std::vector<uint8_t> before = Pixels(renderer.Output());
    // Past 1,024 zooms beyond the last keyframe the scale itself overflowed.
    for (const double far : {-1e300, -80.0, 3 + 1025.5, 1e6, 1e300}) {
      EXPECT_FALSE(Draw(renderer, movie, far, 64, 48)) << bilinear << " " << far;
      EXPECT_EQ(Pixels(renderer.Output()), before) << bilinear << " " << far;
    }
  }
  // Eleven zooms past the last keyframe, 64 x 2^11 = 131,072 pixels wide, is
  // too wide for the bilinear path alone.
  TweenRenderer bilinear(Software(true));
  EXPECT_FALSE(Draw(bilinear, movie, 14, 64, 48));
  // The layer list is still filled in when the frame is refused, which lets the test name the
  // width as the cause.
  ASSERT_GT(bilinear.Layers()[0].width, kMaxLayerColumns);
  TweenRenderer plain(Software(false));
  EXPECT_TRUE(Draw(plain, movie, 14, 64, 48));

  LayerBlender blender;
  framework::Bitmap out;
  ASSERT_TRUE(out.Create(64, 48, 4));
  // This layer would cover the whole output, from -35000 to 35000, and is refused for its width
  // alone.
  EXPECT_FALSE(blender.BlendLayer(*movie.keyframes[0], &out, -35000, 0, 70000, 48, 0, 0, 64, 48, {},
                                  1, 0, 0, false));
  EXPECT_FALSE(blender.BlendLayer(*movie.keyframes[0], &out, NAN, 0, 64, 48, 0, 0, 64, 48, {}, 1, 0,
                                  0, false));
  // Neither refused call may have touched a pixel: the bitmap is still all zero, as it was
  // created.
  EXPECT_EQ(Pixels(out), std::vector<uint8_t>(64 * 48 * 4, 0));
  EXPECT_TRUE(blender.BlendLayer(*movie.keyframes[0], &out, 0, 0, 64, 48, 0, 0, 64, 48, {}, 1, 0, 0,
                                 false));
}

TEST(TweenRenderer, OutputBitmapFollowsTheSizeAndPixelFormat) {
  const TestMovie eight(1), trueColour(3);
  TweenRenderer renderer(Software(false));
  renderer.outputWidth = 20;
  renderer.outputHeight = 10;
  framework::AbstractBitmap* out = renderer.PrepareOutputBitmap(*eight.keyframes[0]);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->bytesPerPixel, 1);
  EXPECT_EQ(renderer.PrepareOutputBitmap(*trueColour.keyframes[0])->bytesPerPixel, 4);
  renderer.settings.softwareBilinear2 = true;
  // The blended path mixes colours, which indexes cannot hold, so an 8-bit movie now needs a
  // 32-bit output.
  out = renderer.PrepareOutputBitmap(*eight.keyframes[0]);
  EXPECT_EQ(out->bytesPerPixel, 4);
  // The marked byte must survive the next call: with size and format unchanged the bitmap is
  // reused and not cleared.
  out->GetRow(3)[7] = 99;
  EXPECT_EQ(renderer.PrepareOutputBitmap(*eight.keyframes[0])->GetRow(3)[7], 99);  // kept
  renderer.outputHeight = 0;
  EXPECT_EQ(renderer.PrepareOutputBitmap(*eight.keyframes[0]), nullptr);
}

TEST(TweenRenderer, ZoomTextLightensOnlyTheBottomRightCorner) {
  int argc = 1;
  char name[] = "player_tests";
  char* argv[] = {name, nullptr};
  // Qt needs an application object before it can draw text. It keeps references to argc and argv,
  // so both are declared before it and outlive it.
  QGuiApplication application(argc, argv);
  for (const bool bilinear : {true, false}) {
    const TestMovie movie(1);
    RenderSettings settings = Software(bilinear);
    TweenRenderer plain(settings);
    settings.zoomLevelOverlay = true;
    TweenRenderer withText(settings);
    ASSERT_TRUE(Draw(plain, movie, 1.25, 320, 240));
    // Both frames differ in the overlay switch alone, so each differing pixel comes from the text.
    ASSERT_TRUE(Draw(withText, movie, 1.25, 320, 240));
    const int bytes = plain.Output().bytesPerPixel;
    int changed = 0;
    for (int y = 0; y < 240; ++y) {
      for (int x = 0; x < 320; ++x) {
        const uint8_t* a = plain.Output().GetPixelAddress(x, y);
        const uint8_t* b = withText.Output().GetPixelAddress(x, y);
        if (std::memcmp(a, b, size_t(bytes)) == 0) continue;
        ++changed;
        // "   1.25 zooms" at 8 pixels: the last third of the width, the last
        // 16 rows.
        ASSERT_GE(x, 200) << bilinear;
        ASSERT_GE(y, 224) << bilinear;
        if (bytes == 4) {
          for (int k = 0; k < 3; ++k) ASSERT_GE(b[k], a[k]);
        } else {
          // In an 8-bit frame a higher index is not a lighter colour, so the colour is looked up:
          // the three channels of a text pixel must average above 200.
          const auto& white = plain.Output().GetColourTable()[b[0]];
          EXPECT_GT(white.blue + white.green + white.red, 3 * 200);
        }
      }
    }
    // The checks in the loop also pass when no text is drawn at all; this one does not.
    EXPECT_GT(changed, 20) << bilinear;
  }
}

TEST(RenderSettings, ReadTheStoredSwitchesAndSaveThemAll) {
  TestSettingsStore store;
  EXPECT_EQ(RenderSettings::Read(), RenderSettings{});
  EXPECT_EQ(OpenPlayerSettingsKey(kRenderSettingsSection), nullptr);  // opening creates nothing
  {
    // The inner block closes the key before the settings are read again.
    auto key = CreatePlayerSettingsKey(kRenderSettingsSection);
    framework::WriteSettingText(key.get(), "UseOpenGL", "TRUE");
    framework::WriteSettingText(key.get(), "GLOverlayMeter", "false");
    framework::WriteSettingText(key.get(), "SoftwareBilinear2", "no");  // not a truth value
  }
  RenderSettings read = RenderSettings::Read();
  // Starts from the defaults, so the unreadable "no" must leave softwareBilinear2 at its default
  // and not turn it into false.
  RenderSettings want;
  want.useOpenGL = true;
  want.glOverlayMeter = false;
  EXPECT_EQ(read, want);

  read.glShowPolys = true;
  read.softwareBilinear2 = false;
  read.Save();
  EXPECT_EQ(RenderSettings::Read(), read);
  // Values are written as "True" and "False", while "TRUE" and "false" were read above: reading
  // ignores case, writing uses one spelling.
  const std::string text = store.Text();
  EXPECT_NE(text.find("\"GLShowPolys\"=\"True\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"SoftwareBilinear2\"=\"False\""), std::string::npos) << text;
  EXPECT_NE(text.find("Reelplay\\RenderSettings"), std::string::npos) << text;
}

}  // namespace

}  // namespace player
