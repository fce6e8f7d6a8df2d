// The OpenGL back end's texture cache and uploads against a recorder of the
// GL calls: which entry a keyframe takes, the order of use, the rows uploaded
// with subtextures, respecification when the storage format changes, and the
// bytes handed to GL (rows flipped, padding, dither).
#include "player/TextureCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TestGlApi.h"

namespace player {
namespace {

std::unique_ptr<NoGdiBitmap> Keyframe(int width, int height, int bytes, int seed = 0) {
  auto keyframe = std::make_unique<NoGdiBitmap>();
  EXPECT_TRUE(keyframe->Create(width, height, bytes));
  framework::ColourTableEntry table[256];
  for (int i = 0; i < 256; ++i) table[i] = {uint8_t(i), uint8_t(i ^ 0x55), uint8_t(255 - i), 0};
  keyframe->SetColourTable(table, 256);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width * bytes; ++x) keyframe->GetRow(y)[x] = uint8_t(x * 7 + y * 3 + seed);
  }
  return keyframe;
}

std::vector<uint32_t> Order(const TextureCache& cache) {
  std::vector<uint32_t> names;
  for (const TextureCacheEntry& entry : cache.Entries()) names.push_back(entry.name);
  return names;
}

// Nine textures in one call, made once per keyframe size; a keyframe takes
// its own entry, else the first unused, else the least recently used, and
// every use moves its entry to the front.
TEST(TextureCache, EntriesAreReusedLeastRecentlyUsedFirst) {
  RecordingGlApi gl;
  TextureCache cache(&gl);
  cache.EnsureTextures(8, 8);
  cache.EnsureTextures(8, 8);
  EXPECT_EQ(gl.calls, std::vector<std::string>{"gen 9"});
  EXPECT_EQ(Order(cache), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));

  std::vector<std::unique_ptr<NoGdiBitmap>> keyframes;
  for (int k = 0; k < 11; ++k) keyframes.push_back(Keyframe(8, 8, 3, k));
  const TextureUploadSettings whole;
  for (int k = 0; k < 9; ++k) cache.BindTexture(*keyframes[size_t(k)], false, ~0u, whole);
  // Keyframe k took texture k + 1 (the first unused each time), the last
  // used in front.
  EXPECT_EQ(Order(cache), (std::vector<uint32_t>{9, 8, 7, 6, 5, 4, 3, 2, 1}));
  EXPECT_EQ(gl.images.size(), 9u);

  // A keyframe already whole binds without an upload and comes to the front.
  gl.images.clear();
  cache.BindTexture(*keyframes[2], false, ~0u, whole);
  EXPECT_TRUE(gl.images.empty());
  EXPECT_EQ(gl.bound, 3u);
  EXPECT_EQ(Order(cache), (std::vector<uint32_t>{3, 9, 8, 7, 6, 5, 4, 2, 1}));

  // A new keyframe takes the least recently used texture, 1 (keyframe 0's).
  cache.BindTexture(*keyframes[9], false, ~0u, whole);
  ASSERT_EQ(gl.images.size(), 1u);
  EXPECT_EQ(gl.images[0].texture, 1u);
  EXPECT_EQ(cache.Find(keyframes[0].get()), nullptr);
  EXPECT_EQ(cache.Find(keyframes[9].get())->name, 1u);
  cache.Touch(cache.Find(keyframes[4].get()));
  EXPECT_EQ(Order(cache), (std::vector<uint32_t>{5, 1, 3, 9, 8, 7, 6, 4, 2}));

  // Another keyframe size starts over with nine fresh textures.
  gl.calls.clear();
  cache.EnsureTextures(16, 8);
  EXPECT_EQ(gl.calls, (std::vector<std::string>{"delete 5 1 3 9 8 7 6 4 2", "gen 9"}));
  EXPECT_EQ(cache.Find(keyframes[4].get()), nullptr);
  cache.DeleteTextures();
  cache.DeleteTextures();
  EXPECT_EQ(gl.calls.size(), 3u);
  EXPECT_TRUE(cache.Entries().empty());
}

// With subtextures a texture grows by row ranges from the bottom of the
// picture, its storage specified once; a change of format starts it again;
// a limit of at least the height uploads what is missing.
TEST(TextureCache, SubtexturesGrowByRowRangesUntilWhole) {
  RecordingGlApi gl;
  TextureCache cache(&gl);
  cache.EnsureTextures(10, 50);
  const auto keyframe = Keyframe(10, 50, 3);
  const TextureUploadSettings rows{.subtextures = true};
  cache.BindTexture(*keyframe, false, 20, rows);
  cache.BindTexture(*keyframe, false, 20, rows);
  cache.BindTexture(*keyframe, false, 20, rows);
  cache.BindTexture(*keyframe, false, 20, rows);
  EXPECT_EQ(gl.calls, (std::vector<std::string>{"gen 9", "bind 1", "image 0,0 16x64 empty",
                                                "sub 0,0 10x20", "bind 1", "sub 0,20 10x20",
                                                "bind 1", "sub 0,40 10x10", "bind 1"}));
  EXPECT_EQ(gl.images[0].internalFormat, GlApi::kRgb8);

  // 16-bit: the storage is made again and filled from row 0.
  gl.calls.clear();
  cache.BindTexture(*keyframe, true, 30, rows);
  cache.BindTexture(*keyframe, true, 50, rows);
  EXPECT_EQ(gl.calls, (std::vector<std::string>{"bind 1", "image 0,0 16x64 empty", "sub 0,0 10x30",
                                                "bind 1", "sub 0,30 10x20"}));
  EXPECT_EQ(gl.images[gl.images.size() - 3].internalFormat, GlApi::kRgb5);

  // Without subtextures every upload is the whole texture.
  gl.calls.clear();
  cache.BindTexture(*keyframe, false, ~0u, {});
  EXPECT_EQ(gl.calls, (std::vector<std::string>{"bind 1", "image 0,0 16x64"}));
  EXPECT_EQ(cache.Find(keyframe.get())->rowsUploaded, 50u);
}

// A 640 x 480 keyframe fills a 1024 x 512 texture: texture row y holds
// picture row 479 - y, rows 480 and up repeat picture row 0, columns 640 and
// up are black; 8-bit pixels become the red, green and blue of their colour
// table entry, and the unpacking reads rows padded to 4 bytes.
TEST(TextureCache, UploadsFlipRowsAndPadToPowersOfTwo) {
  for (int bytes : {1, 3}) {
    SCOPED_TRACE(bytes);
    RecordingGlApi gl;
    const auto keyframe = Keyframe(640, 480, bytes);
    std::vector<uint8_t> staging;
    UploadTexture(gl, *keyframe, false, true, 0, 480, {}, &staging);
    ASSERT_EQ(gl.images.size(), 1u);
    const RecordingGlApi::Image& image = gl.images[0];
    EXPECT_EQ(image.width, 1024);
    EXPECT_EQ(image.height, 512);
    EXPECT_EQ(gl.parameters[GlApi::kUnpackAlignment], 4);
    EXPECT_EQ(gl.parameters[GlApi::kTextureWrapS], GlApi::kRepeat);
    auto texel = [&](int x, int y) { return &image.pixels[size_t(y) * 1024 * 3 + size_t(x) * 3]; };
    for (int y : {0, 1, 300, 479, 480, 511}) {
      const int source = y < 480 ? 479 - y : 0;
      for (int x : {0, 1, 639}) {
        uint8_t rgb[4];
        keyframe->GetPixelRGB(rgb, x, source);  // blue, green, red through the table
        const uint8_t* t = texel(x, y);
        if (bytes == 1) {
          EXPECT_EQ(std::vector<uint8_t>(t, t + 3), (std::vector<uint8_t>{rgb[2], rgb[1], rgb[0]}));
        } else {
          const uint8_t* p = keyframe->GetRow(source) + x * 3;
          EXPECT_EQ(std::vector<uint8_t>(t, t + 3), std::vector<uint8_t>(p, p + 3));
        }
      }
      EXPECT_EQ(texel(640, y)[0] | texel(1023, y)[2], 0);
    }
  }
  // An odd width pads each row of a subtexture range to 4 bytes.
  RecordingGlApi gl;
  const auto odd = Keyframe(5, 3, 3);
  std::vector<uint8_t> staging;
  UploadTexture(gl, *odd, false, false, 1, 3, {.subtextures = true}, &staging);
  ASSERT_EQ(gl.images.size(), 1u);
  EXPECT_EQ(gl.images[0].pixels.size(), 2u * 16);
  EXPECT_EQ(gl.images[0].pixels[16], odd->GetRow(0)[0]);  // texture row 2 is picture row 0
}

// The dither adds the same offset (-3..4) to every channel, taken from the
// 16 x 16 ordered-dither matrix at the row within the upload and the column.
TEST(TextureCache, DitheredUploadsAddTheOrderedDither) {
  const int bayerRow0[16] = {0, 128, 32, 160, 8, 136, 40, 168, 2, 130, 34, 162, 10, 138, 42, 170};
  for (int x = 0; x < 16; ++x) EXPECT_EQ(DitherOffset(0, x), (bayerRow0[x] * 7 + 127) / 255 - 3);
  int lowest = 99, highest = -99;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      lowest = std::min(lowest, DitherOffset(y, x));
      highest = std::max(highest, DitherOffset(y, x));
    }
  }
  EXPECT_EQ(lowest, -3);
  EXPECT_EQ(highest, 4);
  EXPECT_EQ(DitherOffset(17, 33), DitherOffset(1, 1));

  // Mid-grey pixels, and a black and a white column: offsets added and
  // clamped.
  auto keyframe = std::make_unique<NoGdiBitmap>();
  ASSERT_TRUE(keyframe->Create(16, 40, 3));
  auto grey = [](int x) { return x == 0 ? 0 : x == 1 ? 255 : 128; };
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 48; ++x) keyframe->GetRow(y)[x] = uint8_t(grey(x / 3));
  }
  RecordingGlApi gl;
  std::vector<uint8_t> staging;
  const TextureUploadSettings dithered{.subtextures = true, .dithering = true};
  UploadTexture(gl, *keyframe, true, false, 20, 37, dithered, &staging);
  ASSERT_EQ(gl.images.size(), 1u);
  const std::vector<uint8_t>& pixels = gl.images[0].pixels;
  for (int r = 0; r < 17; ++r) {
    for (int x = 0; x < 16; ++x) {
      const uint8_t* t = &pixels[size_t(r) * 48 + size_t(x) * 3];
      const int expected = std::clamp(grey(x) + DitherOffset(r, x), 0, 255);
      EXPECT_EQ(t[0], expected);
      EXPECT_EQ(t[1], expected);
      EXPECT_EQ(t[2], expected);
    }
  }
  // Dithering needs 16-bit textures; 24-bit ones go as they are.
  gl.images.clear();
  UploadTexture(gl, *keyframe, false, false, 0, 40, dithered, &staging);
  EXPECT_EQ(gl.images[0].pixels[6], 128);
}

}  // namespace
}  // namespace player
