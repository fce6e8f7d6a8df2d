/*
 * Turns a movie's settings file into optional values and back, and tells such a file from an
 * unrelated one. ParsePerMovieSettings and IsPerMovieSettingsText both split the text with
 * ForEachLine and hand each line to TakeLine, so they agree on what a valid line is. The first
 * skips what TakeLine refuses, while the second lets one refusal condemn the whole text.
 */
#include "player/PerMovieSettings.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "framework/NumberText.h"
#include "platform/FileSystem.h"
#include "player/PlaybackModel.h"

namespace player {

namespace {

constexpr std::string_view kFullScreen = "FullScreen=";
constexpr std::string_view kZoomSpeed = "ZoomSpeed=";
constexpr std::string_view kColorCycling = "ColorCycling=";
constexpr std::string_view kColorCyclingBackwards = "ColorCyclingBackwards=";
constexpr std::string_view kColorCyclingSpeed = "ColorCyclingSpeed=";

// Calls line(text) for each line without its end.
template <typename Each>
void ForEachLine(std::string_view text, Each&& line) {
  // Text that ends in a line end yields no extra empty line: "a\n" gives one line, "a\n\n" two.
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view one = text.substr(0, end);
    if (!one.empty() && one.back() == '\r') one.remove_suffix(1);
    line(one);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

// The value after key= when the line starts with it and it parses.
std::optional<int> IntAfter(std::string_view line, std::string_view key) {
  int value = 0;
  // A line with the right key but a bad number gives nothing, just like a line with another key.
  if (!line.starts_with(key) || !framework::ParseInt(line.substr(key.size()), &value)) return {};
  return value;
}

std::optional<double> DoubleAfter(std::string_view line, std::string_view key) {
  double value = 0;
  if (!line.starts_with(key) || !framework::ParseDouble(line.substr(key.size()), &value)) return {};
  return value;
}

// Applies the line to lines; false when it is none of the five.
bool TakeLine(std::string_view line, PerMovieLines* lines) {
  // "ColorCycling=" is no prefix of the two longer keys, which go on with
  // letters before their "=".
  if (auto v = IntAfter(line, kFullScreen)) {
    lines->fullScreen = *v != 0;
  } else if (auto speed = DoubleAfter(line, kZoomSpeed)) {
    // Out-of-range speeds are limited, not refused, so such a line still counts as known. When a
    // key is repeated, the last line that parses wins.
    lines->zoomSpeed = std::clamp(*speed, kMinZoomSpeed, kMaxZoomSpeed);
  } else if (auto v = IntAfter(line, kColorCycling)) {
    lines->colorCycling = *v != 0;
  } else if (auto v = IntAfter(line, kColorCyclingBackwards)) {
    lines->colorCyclingBackwards = *v != 0;
  } else if (auto v = IntAfter(line, kColorCyclingSpeed)) {
    lines->colorCyclingSpeed = std::clamp(*v, kMinCyclingSpeed, kMaxCyclingSpeed);
  } else {
    return false;
  }
  return true;
}

}  // namespace

std::string PerMovieSettingsPath(const std::string& moviePath) {
  const size_t name = moviePath.find_last_of('/');
  const size_t dot = moviePath.find_last_of('.');
  // A dot before the last slash belongs to a folder: in "m.d/movie" the dot is at 1 and the slash
  // at 3, so the name has no extension.
  const bool hasExtension = dot != std::string::npos && (name == std::string::npos || dot > name);
  return (hasExtension ? moviePath.substr(0, dot) : moviePath) + ".txt";
}

PerMovieLines ParsePerMovieSettings(std::string_view text) {
  PerMovieLines lines;
  ForEachLine(text, [&](std::string_view line) { TakeLine(line, &lines); });
  return lines;
}

std::string FormatPerMovieSettings(const PerMovieSettings& s) {
  return std::string(kFullScreen) + (s.fullScreen ? "1" : "0") + "\r\n" + std::string(kZoomSpeed) +
         framework::FormatFixed(s.zoomSpeed, 6) + "\r\n" + std::string(kColorCycling) +
         (s.colorCycling ? "1" : "0") + "\r\n" + std::string(kColorCyclingBackwards) +
         (s.colorCyclingBackwards ? "1" : "0") + "\r\n" + std::string(kColorCyclingSpeed) +
         std::to_string(s.colorCyclingSpeed);
}

bool IsPerMovieSettingsText(std::string_view text) {
  bool known = true;
  PerMovieLines ignored;
  ForEachLine(text, [&](std::string_view line) {
    // Empty lines are passed over here because TakeLine refuses them; an empty text therefore
    // counts as a settings file.
    if (!line.empty() && !TakeLine(line, &ignored)) known = false;
  });
  return known;
}

std::optional<std::string> ReadSmallTextFile(const std::string& path, size_t maxBytes) {
  // Closes the file on every return below; a null file is never passed to fclose.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
      platform::OpenRegularFileForReading(path, true), std::fclose);
  if (!file) return {};
  // The one byte beyond the limit reveals a larger file: with maxBytes 100, a file of 100 bytes is
  // accepted, while one of 101 or more fills the buffer and is refused, not cut short.
  std::string text(maxBytes + 1, '\0');
  const size_t got = std::fread(text.data(), 1, text.size(), file.get());
  if (std::ferror(file.get()) || got > maxBytes) return {};
  text.resize(got);
  return text;
}

}  // namespace player
