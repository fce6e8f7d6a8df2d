// The OpenGL compositor's geometry and the order in which a frame claims its
// textures, without a GL context (the pictures themselves are checked on Mesa
// by OpenGLTest.cpp).
#include "player/GlCompositor.h"

#include <gtest/gtest.h>

#include "TestGlApi.h"
#include "player/GlDisplay.h"

namespace player {
namespace {

// The ring strip runs inner and outer corners in turn from the top right,
// counter-clockwise, back to the top right: eight quads, each side once.
TEST(GlCompositor, RingStripsGoRoundOnceFromTheTopRight) {
  const GlRect outer{-1, 1, 1, -1};
  const GlRect inner = outer.Inset(0.25f);
  EXPECT_EQ(inner, (GlRect{-0.5f, 0.5f, 0.5f, -0.5f}));
  std::vector<GlPoint> strip;
  AppendRingStrip(outer, inner, &strip);
  const std::vector<GlPoint> expected = {{0.5f, 0.5f},   {1, 1},   {-0.5f, 0.5f}, {-1, 1},
                                         {-0.5f, -0.5f}, {-1, -1}, {0.5f, -0.5f}, {1, -1},
                                         {0.5f, 0.5f},   {1, 1}};
  EXPECT_EQ(strip, expected);
  // Layers in normalised coordinates, y upwards.
  RenderLayer layer;
  layer.x = -20, layer.y = 30, layer.width = 80, layer.height = 60;
  EXPECT_EQ(NormalisedRect(layer, 40, 30), (GlRect{-2, -1, 2, -5}));
}

// Before anything is uploaded the frame's cached textures move to the front,
// the coarsest first; the backdrop and uncached keyframes take no entry.
TEST(GlCompositor, AFrameClaimsItsTexturesCoarsestFirst) {
  RecordingGlApi gl;
  TextureCache cache(&gl);
  cache.EnsureTextures(8, 8);
  KeyframeStore keyframes;
  for (int k = 0; k < 5; ++k) {
    keyframes.push_back(std::make_unique<NoGdiBitmap>());
    ASSERT_TRUE(keyframes.back()->Create(8, 8, 3));
  }
  for (int k : {0, 2, 3, 4}) cache.BindTexture(*keyframes[size_t(k)], false, ~0u, {});
  // Most recent first: keyframes 4, 3, 2, 0 in textures 4, 3, 2, 1.
  std::vector<RenderLayer> layers(4);
  layers[0].index = kBackdropLayer;
  layers[1].index = 0;
  layers[2].index = 1;
  layers[3].index = 2;
  TouchFrameTextures(&cache, layers, keyframes);
  std::vector<uint32_t> order;
  for (const TextureCacheEntry& entry : cache.Entries()) order.push_back(entry.name);
  EXPECT_EQ(order, (std::vector<uint32_t>{1, 2, 4, 3, 5, 6, 7, 8, 9}));
}

// The about box's lines on the driver; lines the driver has no text for are
// left out.
TEST(GlCompositor, TheDriversStringsBecomeTheAboutBoxText) {
  EXPECT_EQ(OpenGlInformationText("Mesa", "llvmpipe", "2.1 Mesa", "GL_ARB_a  GL_EXT_b "),
            "\r\n\tGL Information:\r\nVendor: Mesa\r\nRenderer: llvmpipe\r\nVersion: 2.1 "
            "Mesa\r\n\r\n\tGL extensions:\r\nGL_ARB_a, GL_EXT_b\r\n");
  EXPECT_EQ(OpenGlInformationText(nullptr, "r", nullptr, nullptr),
            "\r\n\tGL Information:\r\nRenderer: r\r\n\r\n\tGL extensions:\r\n\r\n");
}

}  // namespace
}  // namespace player
