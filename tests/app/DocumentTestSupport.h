// Documents with a calculated picture, and the files the open path reads,
// for the document tests and its fuzz target.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/CZephonDoc.h"
#include "engine/IterDataImp.h"

namespace app::doctest {

// A width x height document zoomed in a little and moved, its grid calculated by the
// built-in formula and its picture a pattern of its own.
inline void Calculate(CZephonDoc& doc, int width, int height) {
  doc.SetGridSize(width, height);
  doc.ChangeZoomCount(1.5, true, true);
  doc.Location().Scroll(7, 5);  // off the axes, so that no number is 0
  engine::FractalLocation& location = doc.Location();
  engine::IterDataHolder& grids = doc.Grids();
  const int cap = grids.Current()->IsInt() ? grids.IntGrid()->Cap() : grids.ShortGrid()->Cap();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      doc.GetCalculator().CalcGridPixel(grids, location, x, y, location.precisionBits, cap);
    }
  }
  grids.Current()->MarkComplete();
  framework::AbstractBitmap* bitmap = doc.DisplayBitmap();
  bitmap->Create(width, height, 1);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) *bitmap->GetPixelAddress(x, y) = uint8_t((x * 7 + y * 3) % 251);
  }
}

// The legacy text form of a location file.
inline std::string LocationText(const char* ulx, const char* uly, const char* urx, const char* ury,
                                const char* brx, const char* bry) {
  std::string text;
  const char* keys[] = {"UpperLeftX",   "UpperLeftY",   "UpperRightX", "UpperRightY",
                        "BottomRightX", "BottomRightY", "JuliaX",      "JuliaY"};
  const char* values[] = {ulx, uly, urx, ury, brx, bry, "0", "0"};
  for (int k = 0; k < 8; ++k) text += std::string(keys[k]) + " = " + values[k] + "\r\n";
  return text;
}

inline void AppendInt(std::string& bytes, int32_t value) {
  bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// A zoom-movie head with no frames, then the block.
inline std::string ZoomMovieBytes(const std::string& block, int32_t frames = 0,
                                  int32_t anchors = 0) {
  std::string bytes = "ZOOM";
  AppendInt(bytes, frames);
  AppendInt(bytes, 4);
  AppendInt(bytes, 1);
  AppendInt(bytes, anchors);
  for (int32_t k = 0; k < std::max(0, anchors) + std::max(0, frames); ++k) AppendInt(bytes, k);
  const double doubles[4] = {0.0, 2.5, 3.0, 12.0};
  bytes.append(reinterpret_cast<const char*>(doubles), sizeof doubles);
  AppendInt(bytes, int32_t(block.size()));
  return bytes + block;
}

}  // namespace app::doctest
