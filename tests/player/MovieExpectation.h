// What reading a zoom movie must give: every keyframe's pixels (with the
// pixels that may hold anything masked out), the colour table and the
// anchors. The fixtures' generator writes one beside each movie it makes
// (".expect"); a test of a movie from another writer fills one from that
// writer's own keyframes and hands it to ExpectMovieReadsAs the same way.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/StreamIOFile.h"
#include "player/ZoomMovie.h"

namespace player {

struct MovieExpectation {
  int frames = 0;
  int width = 0;
  int height = 0;
  int bytesPerPixel = 0;  // as the keyframes hold them: 1, 3 (blue, green, red) or 4
  int tolerance = 0;      // per channel
  int encoding = 0;
  std::vector<uint8_t> colourTable;          // 1024 bytes: blue, green, red, 0
  std::vector<FrameAnchor> anchors;          // entry 0 zeros
  std::vector<uint64_t> recordOffsets;       // where each frame record starts
  std::vector<std::vector<uint8_t>> pixels;  // per keyframe, rows top-down, packed
  std::vector<std::vector<uint8_t>> masks;   // per keyframe, 1 = must match
};

inline std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Reads an ".expect" file of the fixtures' generator.
inline MovieExpectation LoadExpectation(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadWholeFile(path);
  size_t at = 0;
  auto take = [&](void* out, size_t n) {
    if (at + n > bytes.size()) throw std::runtime_error("short expectation file " + path);
    std::memcpy(out, bytes.data() + at, n);
    at += n;
  };
  auto u32 = [&] {
    uint32_t v;
    take(&v, 4);
    return int(v);
  };
  char magic[4];
  take(magic, 4);
  if (std::memcmp(magic, "KVZX", 4) != 0 || u32() != 1) {
    throw std::runtime_error("not an expectation file " + path);
  }
  MovieExpectation e;
  e.frames = u32();
  e.width = u32();
  e.height = u32();
  e.bytesPerPixel = u32();
  e.tolerance = u32();
  e.encoding = u32();
  e.colourTable.resize(1024);
  take(e.colourTable.data(), 1024);
  e.anchors.resize(size_t(e.frames));
  for (FrameAnchor& a : e.anchors) take(&a, sizeof a);
  e.recordOffsets.resize(size_t(e.frames));
  for (uint64_t& offset : e.recordOffsets) take(&offset, 8);
  const size_t area = size_t(e.width) * size_t(e.height);
  for (int i = 0; i < e.frames; ++i) {
    e.pixels.emplace_back(area * size_t(e.bytesPerPixel));
    take(e.pixels.back().data(), e.pixels.back().size());
  }
  for (int i = 0; i < e.frames; ++i) {
    e.masks.emplace_back(area);
    take(e.masks.back().data(), area);
  }
  return e;
}

// Loads the movie as the player does (header, then keyframes until one does
// not read, then the write-back) and checks it against the expectation.
inline void ExpectMovieReadsAs(const std::string& moviePath, const MovieExpectation& e) {
  framework::StreamIOFile file(moviePath.c_str(), framework::AbstractFile::kModeRead);
  ZoomMovie movie;
  std::string message;
  ASSERT_EQ(movie.ReadHeader(&file, &message), ZoomMovie::kDone) << message;
  EXPECT_EQ(movie.frameCount, e.frames);
  EXPECT_EQ(movie.encoding, e.encoding);
  int result = ZoomMovie::kDone;
  while (movie.loadedCount < movie.frameCount &&
         (result = movie.ReadNextFrame(&file, &message)) == ZoomMovie::kDone) {
  }
  movie.WriteBackInnerPixels();
  ASSERT_EQ(movie.loadedCount, e.frames) << "result " << result << ": " << message;

  const size_t rowBytes = size_t(e.width) * size_t(e.bytesPerPixel);
  for (int i = 0; i < e.frames; ++i) {
    SCOPED_TRACE("keyframe " + std::to_string(i));
    const NoGdiBitmap& frame = *movie.Keyframe(i);
    ASSERT_EQ(frame.width, e.width);
    ASSERT_EQ(frame.height, e.height);
    ASSERT_EQ(frame.bytesPerPixel, e.bytesPerPixel);
    EXPECT_EQ(movie.Anchors()[size_t(i)], e.anchors[size_t(i)]);
    EXPECT_EQ(std::memcmp(frame.GetColourTable(), e.colourTable.data(), 1024), 0);
    int mismatches = 0;
    for (int y = 0; y < e.height; ++y) {
      const uint8_t* got = frame.GetRow(y);
      const uint8_t* want = e.pixels[size_t(i)].data() + size_t(y) * rowBytes;
      for (int x = 0; x < e.width; ++x) {
        if (!e.masks[size_t(i)][size_t(y) * size_t(e.width) + size_t(x)]) continue;
        for (int k = 0; k < e.bytesPerPixel; ++k) {
          const size_t at = size_t(x) * size_t(e.bytesPerPixel) + size_t(k);
          if (std::abs(int(got[at]) - int(want[at])) > e.tolerance && mismatches++ < 5) {
            ADD_FAILURE() << "pixel (" << x << ", " << y << ") byte " << k << ": " << int(got[at])
                          << " instead of " << int(want[at]);
          }
        }
      }
    }
    EXPECT_EQ(mismatches, 0);
  }
}

}  // namespace player
