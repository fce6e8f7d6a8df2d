// Custom zoom paths of the frame export: a small text script beside the movie
// (its path followed by ".config") says how the zoom level moves, and the
// export takes frame I at I / R seconds along that path, R frames a second,
// logging each frame's level, speed and acceleration.
//
// The script is outside input, read a line at a time. Each line, its ASCII
// letters lower-cased, is one of
//   zoomspeed = S, fromzoom = F, tozoom = T   travel from level F to T at S
//                                             zooms a second, easing the
//                                             speed in on the way to F
//   holdtime = D                              stand still for D seconds
//   setzoomlevel = Z                          jump to level Z
// or empty, or a comment starting with "#". Keywords start the line; a blank
// in the forms above matches any run of white space, none included; a comma
// follows its number directly; numbers are decimal or exponent notation in
// the C locale, and one that is not (0x10) or not finite (nan, inf, 1e999)
// makes its line an error; text after the last number is ignored.
//
// The file is read whole, so it is held to a size that every sensible
// script fits, and the report quotes only the start of a line in error.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace player {

inline constexpr size_t kMaxScriptBytes = size_t(1) << 20;
inline constexpr size_t kMaxQuotedScriptChars = 200;

// Within a segment the speed goes from fromSpeed to toSpeed along half a
// cosine wave over seconds; toZoom is the level the segment is meant to
// reach (for the reader of the list, not the path).
struct ZoomSegment {
  double fromZoom = 0;
  double toZoom = 0;
  double fromSpeed = 0;
  double toSpeed = 0;
  double seconds = 0;
  bool operator==(const ZoomSegment&) const = default;
};

class CustomZoomScript {
 public:
  // Reads the script at path as Load does. Only a regular file is read (a
  // named pipe or a device would hold the player up or never end); one that
  // cannot be read, or holds more than kMaxScriptBytes, fails with a report
  // that says why.
  bool LoadFile(const std::string& path, int* frameCount, int framesPerSecond, std::string* report);

  // Reads the script text for frames at framesPerSecond (1 or more),
  // replacing the segments. True when no line was in error and at least one
  // segment was made; then *frameCount is R x (the sum of the segments'
  // seconds), truncated, plus 1. A count that does not fit an int fails the
  // script, and so does one whose path gives no frame (times that add up to
  // nothing or less) and a text above kMaxScriptBytes. Without segments
  // *frameCount is left as it was. *report gets the text for the user either
  // way: the number of records read from path, then the length of the movie
  // or what is wrong, with the first line in error (its first
  // kMaxQuotedScriptChars characters) and its number.
  bool Load(std::string_view text, int* frameCount, int framesPerSecond, const std::string& path,
            std::string* report);

  // One travel command: an approach from the current level and speed to
  // level from at speed (when from differs from the current level), then the
  // travel to level to (when it differs from from). A change of direction
  // starts its approach from rest. Durations are used as computed, negative
  // ones included.
  void AddSegment(double speed, double from, double to);

  std::vector<ZoomSegment> segments;
  // The reader's current level and speed, 0 at the start of every Load.
  double zoom = 0;
  double speed = 0;
};

// One frame of a custom export.
struct CustomZoomFrame {
  int number = 0;           // from 1
  double zoom = 0;          // the level drawn
  double speed = 0;         // zooms a second over the step from the frame before
  double acceleration = 0;  // the change of that speed, per frame
};

// Walks the path frame by frame: frame I lies at I / R seconds, in the first
// segment whose end lies beyond that time; the path ends where there is none,
// or after frameLimit frames (the script's frame count), so that a script
// whose negative durations fold the time back never runs on for ever.
class CustomZoomPath {
 public:
  CustomZoomPath(const std::vector<ZoomSegment>& segments, int framesPerSecond, int frameLimit);

  // The next frame; false when the path has ended.
  bool Next(CustomZoomFrame* frame);

 private:
  const std::vector<ZoomSegment>& segments_;
  int framesPerSecond_;
  int frameLimit_;
  int index_ = 0;
  double previousZoom_ = 0;
  double previousStep_ = 0;
};

// The export's log of a custom path, as its lines (each ending in "\n"; the
// file stores them with CR LF).
inline constexpr const char* kCustomZoomLogHeader = "Frame number,zooms,speed,acceleration\n";
std::string CustomZoomLogLine(const CustomZoomFrame& frame);

}  // namespace player
