// The per-movie settings file beside a movie: five "Key=value" lines that
// bring back full screen, the zoom speed and colour cycling when the movie
// is opened again. The file is outside input and may also be a file of the
// user's that merely shares the movie's name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace player {

// The movie's path with the extension of its file name (from its last '.')
// replaced by ".txt", or ".txt" appended when the name has none:
// "m/deep.zoom.kvz" gives "m/deep.zoom.txt", "m.d/movie" gives "m.d/movie.txt".
std::string PerMovieSettingsPath(const std::string& moviePath);

struct PerMovieSettings {
  bool fullScreen = false;
  double zoomSpeed = 1.2;
  bool colorCycling = false;
  bool colorCyclingBackwards = false;
  int colorCyclingSpeed = 30;
};

// What a file sets: each value its line sets, the others unset. Lines match
// by their start ("ZoomSpeed=" and a number by the "%lf" rules); lines that
// match none, and numbers that do not parse (NaN and infinities among them),
// are skipped. The zoom speed is limited to 0.05..25 and the cycling speed to
// 1..150. Line ends LF or CR LF.
struct PerMovieLines {
  std::optional<bool> fullScreen = {};
  std::optional<double> zoomSpeed = {};
  std::optional<bool> colorCycling = {};
  std::optional<bool> colorCyclingBackwards = {};
  std::optional<int> colorCyclingSpeed = {};
};
PerMovieLines ParsePerMovieSettings(std::string_view text);

// The file's five lines, CR LF between them and none after the last.
std::string FormatPerMovieSettings(const PerMovieSettings& settings);

// Whether the text is a settings file: every line one of the five known
// lines or empty. Anything else is someone else's file.
bool IsPerMovieSettingsText(std::string_view text);

// The text of the regular file at path (links followed), at most maxBytes of
// it; nothing when it cannot be read. Larger files are no settings file, and
// a named pipe or a device, which could hold the player up, is never opened.
std::optional<std::string> ReadSmallTextFile(const std::string& path, size_t maxBytes);

}  // namespace player
