#include "player/CustomZoomScript.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>

#include "framework/FileHelpers.h"
#include "framework/NumberText.h"
#include "framework/StreamIOFile.h"
#include "platform/AsciiCase.h"

namespace player {

namespace {

bool IsCSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// Numbers are decimal or exponent notation; the C library's scanner would
// also read a hexadecimal one ("0x10" as 16).
bool IsHexNumber(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && IsCSpace(text[at])) ++at;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  return text.size() >= at + 2 && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X');
}

// Formatted input of one line against a form, as the C library's scanner
// reads it: a blank matches any run of white space (none included), "%lf" a
// number after white space, any other character itself. True when every
// number of the form was read; what follows the last one is ignored.
bool MatchForm(std::string_view line, std::string_view form, double* values) {
  size_t at = 0;
  int next = 0;
  for (size_t f = 0; f < form.size(); ++f) {
    if (form[f] == ' ') {
      while (at < line.size() && IsCSpace(line[at])) ++at;
    } else if (form.substr(f, 3) == "%lf") {
      if (IsHexNumber(line.substr(at))) return false;
      size_t consumed = 0;
      if (!framework::ParseDouble(line.substr(at), &values[next++], &consumed)) return false;
      at += consumed;
      f += 2;
    } else {
      if (at >= line.size() || line[at] != form[f]) return false;
      ++at;
    }
  }
  return true;
}

constexpr const char* kTurnOff = "Create a config file or turn off the custom zoom setting.";

// The start of a line in error, cut between characters of its UTF-8 text.
std::string Quoted(std::string_view line) {
  if (line.size() <= kMaxQuotedScriptChars) return std::string(line);
  size_t cut = kMaxQuotedScriptChars;
  while (cut > 0 && (uint8_t(line[cut]) & 0xC0) == 0x80) --cut;
  return std::string(line.substr(0, cut)) + "...";
}

std::string TooLarge(const std::string& path) {
  return "Couldn't read file \"" + path + "\".\n" +
         "It is larger than 1 MB, more than any zoom script needs.\n" +
         "Shorten it or turn off the custom zoom setting.";
}

}  // namespace

bool CustomZoomScript::LoadFile(const std::string& path, int* frameCount, int framesPerSecond,
                                std::string* report) {
  const auto file = framework::StreamIOFile::OpenRegular(path, true);
  if (file->error) {
    segments.clear();
    zoom = speed = 0;
    // A missing script is the usual case and needs no reason.
    const int cause = file->systemError;
    *report =
        "Couldn't open file \"" + path + "\".\n" +
        (cause == ENOENT || cause == 0 ? "" : framework::DescribeFileError(cause, false) + "\n") +
        kTurnOff;
    return false;
  }
  // One byte more than the limit tells a file that is too large.
  std::string text(kMaxScriptBytes + 1, '\0');
  text.resize(file->ReadSome(text.data(), text.size()));
  return Load(text, frameCount, framesPerSecond, path, report);
}

void CustomZoomScript::AddSegment(double s, double from, double to) {
  if ((s < 0 && speed > 0) || (s > 0 && speed < 0)) speed = 0;
  if (from != zoom) {
    const double average = (speed + s) / 2;
    segments.push_back({zoom, from, speed, s, average == 0 ? 0 : (from - zoom) / average});
  }
  if (to != from) segments.push_back({from, to, s, s, s == 0 ? 0 : (to - from) / s});
  speed = s;
  zoom = to;
}

bool CustomZoomScript::Load(std::string_view text, int* frameCount, int framesPerSecond,
                            const std::string& path, std::string* report) {
  segments.clear();
  zoom = speed = 0;
  if (text.size() > kMaxScriptBytes) {
    *report = TooLarge(path);
    return false;
  }
  int records = 0;
  int errorLine = 0;
  std::string errorText;
  for (int number = 1; !text.empty(); ++number) {
    const size_t end = text.find('\n');
    std::string line(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The line ends at a zero byte, as a C string would.
    line.resize(std::string_view(line.c_str()).size());
    for (char& c : line) c = platform::AsciiToLower(c);
    // Only the first error is shown; the lines after it still count.
    auto recordError = [&](const char* why) {
      if (errorLine != 0) return;
      errorLine = number;
      errorText = Quoted(line) + why;
    };
    double v[3];
    if (MatchForm(line, "zoomspeed = %lf, fromzoom = %lf, tozoom = %lf", v)) {
      if (v[0] == 0 && v[1] != v[2]) {
        recordError(" - startzoom and endzoom must match when speed is zero");
      } else {
        AddSegment(v[0], v[1], v[2]);
        ++records;
      }
    } else if (MatchForm(line, "holdtime = %lf", v)) {
      segments.push_back({zoom, zoom, 0, 0, v[0]});
      ++records;
    } else if (MatchForm(line, "setzoomlevel = %lf", v)) {
      zoom = v[0];
      ++records;
    } else if (!line.empty() && line.front() != '#') {
      recordError("");
    }
  }

  bool countFits = true;
  bool framed = true;
  double total = 0;
  if (!segments.empty()) {
    for (const ZoomSegment& segment : segments) total += segment.seconds;
    const double frames = std::trunc(framesPerSecond * total) + 1;
    countFits = frames >= INT_MIN && frames <= INT_MAX;
    if (countFits) {
      *frameCount = int(frames);
      // Times that add up to nothing, or less, would be announced as a
      // movie and write not one frame.
      CustomZoomFrame first;
      framed = CustomZoomPath(segments, framesPerSecond, *frameCount).Next(&first);
    }
  }
  const bool ok = errorLine == 0 && !segments.empty() && countFits && framed;

  *report = "Read " + std::to_string(records) + " records from file \"" + path + "\".\n";
  if (ok) {
    *report += "Ready to render " +
               framework::FormatFixed(double(*frameCount) / framesPerSecond, 2, 1) +
               " second zoom movie.";
  } else {
    *report += "\nError in configuration file. Fix the error or turn off the custom zoom setting.";
  }
  if (errorLine != 0) {
    *report +=
        "\n\nCommand error in line " + std::to_string(errorLine) + ": \"" + errorText + "\".";
  } else if (!framed) {
    *report += "\n\nThe script's times add up to " + framework::FormatFixed(total, 2, 1) +
               " seconds, which leaves no frame to render.";
  }
  return ok;
}

CustomZoomPath::CustomZoomPath(const std::vector<ZoomSegment>& segments, int framesPerSecond,
                               int frameLimit)
    : segments_(segments), framesPerSecond_(framesPerSecond), frameLimit_(frameLimit) {}

bool CustomZoomPath::Next(CustomZoomFrame* frame) {
  if (index_ >= frameLimit_) return false;
  const double t = double(index_) / framesPerSecond_;
  double elapsed = 0;
  const ZoomSegment* segment = nullptr;
  for (const ZoomSegment& candidate : segments_) {
    if (elapsed + candidate.seconds > t) {
      segment = &candidate;
      break;
    }
    elapsed += candidate.seconds;
  }
  if (!segment) return false;

  constexpr double kPi = 3.141592653589793;
  const double r = t - elapsed;
  const double a = segment->fromSpeed;
  const double b = segment->toSpeed;
  const double d = segment->seconds;
  const double zoom = segment->fromZoom + a * r + (b - a) * 0.5 * r +
                      d * (b - a) / 6.283185307179586 * std::sin(r * kPi / d + kPi);
  const double step = index_ == 0 ? 0 : zoom - previousZoom_;
  frame->number = index_ + 1;
  frame->zoom = zoom;
  frame->speed = framesPerSecond_ * step;
  frame->acceleration = framesPerSecond_ * (step - previousStep_);
  previousStep_ = step;
  previousZoom_ = zoom;
  ++index_;
  return true;
}

std::string CustomZoomLogLine(const CustomZoomFrame& frame) {
  return std::to_string(frame.number) + ", " + framework::FormatFixed(frame.zoom, 6) + ", " +
         framework::FormatFixed(frame.speed, 6) + ", " +
         framework::FormatFixed(frame.acceleration, 6) + "\n";
}

}  // namespace player
