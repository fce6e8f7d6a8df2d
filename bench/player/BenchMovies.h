// Keyframes for the player's benchmarks: a zoom into the classic set, each
// keyframe a 2x zoom about the same point, as 8-bit pictures with a colour
// table or as 24-bit ones, and the zoom-movie records the explorer would
// write for them.
#pragma once

#include <zlib.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/BmpFile.h"
#include "framework/MemIOFile.h"
#include "player/ZoomMovie.h"

namespace bench {

constexpr int kKeyframeWidth = 640, kKeyframeHeight = 480;

inline void Colours(framework::ColourTableEntry table[256]) {
  for (int i = 0; i < 256; ++i) {
    table[i] = {uint8_t(i * 5), uint8_t(i * 3 + 40), uint8_t(255 - i * 2), 0};
  }
}

// count keyframes of the zoom, outermost first; 3 bytes a pixel gives the
// 8-bit pictures' colours.
inline player::KeyframeStore ZoomKeyframes(int count, int bytesPerPixel) {
  framework::ColourTableEntry table[256];
  Colours(table);
  player::KeyframeStore keyframes;
  for (int k = 0; k < count; ++k) {
    player::NoGdiBitmap indexes;
    indexes.Create(kKeyframeWidth, kKeyframeHeight, 1);
    const double half = 1.6 / (1 << k);
    indexes.TestRender(-0.7436 - half, -0.7436 + half, 0.1318 + 0.75 * half, 0.1318 - 0.75 * half);
    auto frame = std::make_unique<player::NoGdiBitmap>();
    frame->Create(kKeyframeWidth, kKeyframeHeight, bytesPerPixel);
    frame->SetColourTable(table, 256);
    for (int y = 0; y < kKeyframeHeight; ++y) {
      for (int x = 0; x < kKeyframeWidth; ++x) {
        const uint8_t index = indexes.GetRow(y)[x];
        uint8_t* out = frame->GetPixelAddress(x, y);
        if (bytesPerPixel == 1) {
          out[0] = index;
        } else {
          out[0] = table[index].blue, out[1] = table[index].green, out[2] = table[index].red;
        }
      }
    }
    keyframes.push_back(std::move(frame));
  }
  return keyframes;
}

// Every keyframe zooms about the middle of the one before.
inline std::vector<player::FrameAnchor> CentredAnchors(int count) {
  std::vector<player::FrameAnchor> anchors(
      size_t(count),
      {kKeyframeWidth / 2, kKeyframeHeight / 2, kKeyframeWidth / 2, kKeyframeHeight / 2});
  anchors[0] = {};
  return anchors;
}

inline std::string Bytes(framework::MemIOFile& file) {
  return std::string(reinterpret_cast<const char*>(file.GetBuffer()), size_t(file.GetSize()));
}

// One BMP of the keyframe as a file of its own (8-bit ones run-length coded,
// with their table): what another program decodes.
inline std::string StandaloneBmp(player::NoGdiBitmap& keyframe) {
  framework::MemIOFile out;
  framework::WriteBmpStream(
      &out, &keyframe, nullptr, 0,
      keyframe.bytesPerPixel == 1 ? framework::kBmpRunLength : framework::kBmpUncompressed);
  return Bytes(out);
}

// A zoom movie of the keyframes: encoding 4 (run-length coded, the table in
// frame 0 only) for 8-bit keyframes, encoding 7 (deflated) for 24-bit ones.
inline std::string Movie(const player::KeyframeStore& keyframes) {
  const int count = int(keyframes.size());
  const bool indexed = keyframes[0]->bytesPerPixel == 1;
  framework::MemIOFile out;
  auto put32 = [&](int32_t value) { out.Write(&value, 4); };
  out.Write("ZOOM", 4);
  put32(count);
  put32(indexed ? 4 : 7);
  put32(indexed ? 1 : 3);
  put32(0);
  for (int i = 0; i < count; ++i) put32(0);
  const double doubles[4] = {-double(count), 2.5, 0, 1};
  out.Write(doubles, sizeof doubles);
  put32(0);
  const std::vector<player::FrameAnchor> anchors = CentredAnchors(count);
  for (int i = 0; i < count; ++i) {
    char block[20] = {'P', 'N', 'T', 'S'};
    std::memcpy(block + 4, &anchors[size_t(i)], 16);
    const void* extra = i > 0 ? block : nullptr;
    const size_t extraLength = i > 0 ? sizeof block : 0;
    if (indexed) {
      framework::WriteBmpStream(
          &out, keyframes[size_t(i)].get(), extra, extraLength,
          i == 0 ? framework::kBmpRunLength : framework::kBmpRunLengthNoTable);
      continue;
    }
    framework::MemIOFile bmp;
    framework::WriteBmpStream(&bmp, keyframes[size_t(i)].get(), extra, extraLength,
                              framework::kBmpUncompressed);
    uLongf packedSize = compressBound(uLong(bmp.GetSize()));
    std::vector<uint8_t> packed(packedSize);
    compress(packed.data(), &packedSize, bmp.GetBuffer(), uLong(bmp.GetSize()));
    put32(int32_t(packedSize));
    put32(int32_t(bmp.GetSize()));
    out.Write(packed.data(), packedSize);
  }
  return Bytes(out);
}

}  // namespace bench
