/*
 * Plans an export by calculation alone, keeping nothing between calls. Frame count and frame zoom
 * belong together: given the same keyframe count, frames per zoom and type, the indices below the
 * count walk the whole path.
 */
#include "player/ExportPlan.h"

#include <cstdint>
#include <cstdio>

#include "platform/AsciiCase.h"

namespace player {

namespace {

// The extension of the file name, from its last "." on; empty without one.
std::string_view ExtensionOf(std::string_view path) {
  // Cutting the folders off first keeps the dot in "/a.b/movie" from counting as an extension.
  const size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

}  // namespace

ExportKind ExportKindOfPath(std::string_view path) {
  const std::string_view extension = ExtensionOf(path);
  if (platform::EqualsIgnoreAsciiCase(extension, ".bmp")) return ExportKind::kBmp;
  if (platform::EqualsIgnoreAsciiCase(extension, ".png")) return ExportKind::kPng;
  return ExportKind::kAvi;
}

std::string WithAviExtension(std::string_view path) {
  std::string result(path);
  if (ExtensionOf(path).empty()) result += ".avi";
  return result;
}

std::string FrameFileName(std::string_view path, int index) {
  char number[16];
  std::snprintf(number, sizeof number, "%06d", index);
  // A path under four characters gives an empty stem; the unsigned subtraction would wrap.
  const std::string_view stem = path.substr(0, path.size() >= 4 ? path.size() - 4 : 0);
  return std::string(stem) + number + std::string(ExtensionOf(path));
}

int ExportFrameCount(int loadedCount, int framesPerZoom, SaveType type) {
  // Five keyframes at 10 frames per zoom make 40 steps: 41 frames one way, 81 in and out.
  const int64_t zooms = int64_t(loadedCount > 1 ? loadedCount - 1 : 0) * framesPerZoom;
  return int((type == SaveType::kInAndOut ? 2 * zooms : zooms) + 1);
}

double ExportFrameZoom(int index, int loadedCount, int framesPerZoom, SaveType type) {
  const double last = loadedCount - 1;
  double zoom = double(index) / framesPerZoom;
  // Only in and out passes the last keyframe: with those numbers index 50 is zoom 5, folded back
  // to 8 - 5 = 3.
  if (zoom > last) zoom = 2 * last - zoom;
  if (type == SaveType::kOutOnly) zoom = last - zoom;
  return zoom;
}

}  // namespace player
