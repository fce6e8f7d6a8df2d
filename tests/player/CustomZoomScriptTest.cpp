// Custom zoom scripts: what the reader makes of each kind of line (segments,
// records, the report word for word), the frames the path gives and the
// export log's lines.
#include "player/CustomZoomScript.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace player {
namespace {

constexpr const char* kPath = "/m/deep.kvz.config";
constexpr const char* kConfigError =
    "\nError in configuration file. Fix the error or turn off the custom zoom setting.";

std::string Records(int n) {
  return "Read " + std::to_string(n) + " records from file \"" + kPath + "\".\n";
}

struct ScriptCase {
  const char* name;
  const char* text;
  int framesPerSecond;
  bool ok;
  std::vector<ZoomSegment> segments;
  int frameCount;  // -1: left as it was
  std::string report;
};

class ScriptTable : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(ScriptTable, ReadsSegmentsAndReportsAsTheUserSeesThem) {
  const ScriptCase& c = GetParam();
  CustomZoomScript script;
  int frameCount = -1;
  std::string report;
  EXPECT_EQ(script.Load(c.text, &frameCount, c.framesPerSecond, kPath, &report), c.ok);
  EXPECT_EQ(script.segments, c.segments);
  EXPECT_EQ(frameCount, c.frameCount);
  EXPECT_EQ(report, c.report);
}

const ScriptCase kScripts[] = {
    {"OneTravel",
     "zoomspeed = 1, fromzoom = 0, tozoom = 2\n",
     10,
     true,
     {{0, 2, 1, 1, 2}},
     21,
     Records(1) + "Ready to render 2.10 second zoom movie."},
    {"ApproachFromRestThenTravel",
     "zoomspeed = 2, fromzoom = 1, tozoom = 3",
     10,
     true,
     {{0, 1, 0, 2, 1}, {1, 3, 2, 2, 1}},
     21,
     Records(1) + "Ready to render 2.10 second zoom movie."},
    // Keywords in capitals, no blanks at all, a last line without a line feed,
    // comments and empty lines between, CR LF line ends.
    {"AnyCaseNoBlanksCommentsAndCrLf",
     "# a zoom\r\n\r\nZoomSpeed=1,FromZoom=0,ToZoom=1\r\nHOLDTIME=0.5",
     4,
     true,
     {{0, 1, 1, 1, 1}, {1, 1, 0, 0, 0.5}},
     7,
     Records(2) + "Ready to render 1.75 second zoom movie."},
    // A reversal starts from rest; a hold and a jump keep the speed.
    {"ReversalStartsFromRest",
     "zoomspeed = 2, fromzoom = 0, tozoom = 4\nzoomspeed = -1, fromzoom = 3, tozoom = 1\n",
     1,
     true,
     {{0, 4, 2, 2, 2}, {4, 3, 0, -1, 2}, {3, 1, -1, -1, 2}},
     7,
     Records(2) + "Ready to render 7.00 second zoom movie."},
    {"HoldAndJumpKeepTheSpeed",
     "zoomspeed = 1, fromzoom = 0, tozoom = 1\nholdtime = 1\nsetzoomlevel = 2\n"
     "zoomspeed = 3, fromzoom = 4, tozoom = 4\n",
     1,
     true,
     {{0, 1, 1, 1, 1}, {1, 1, 0, 0, 1}, {2, 4, 1, 3, 1}},
     4,
     Records(4) + "Ready to render 4.00 second zoom movie."},
    // Zero speed between equal levels: slows to rest at the level, or jumps
    // there from rest.
    {"ZeroSpeedComesToRest",
     "zoomspeed = 2, fromzoom = 0, tozoom = 1\nzoomspeed = 0, fromzoom = 3, tozoom = 3\n",
     1,
     true,
     {{0, 1, 2, 2, 0.5}, {1, 3, 2, 0, 2}},
     3,
     Records(2) + "Ready to render 3.00 second zoom movie."},
    {"ZeroSpeedFromRestJumps",
     "zoomspeed = 0, fromzoom = 3, tozoom = 3\nholdtime = 1\n",
     1,
     true,
     {{0, 3, 0, 0, 0}, {3, 3, 0, 0, 1}},
     2,
     Records(2) + "Ready to render 2.00 second zoom movie."},
    // A target against the speed's direction gives negative seconds, kept.
    {"NegativeDurationsStay",
     "zoomspeed = 1, fromzoom = 0, tozoom = 3\nzoomspeed = 1, fromzoom = 3, tozoom = 1\n",
     1,
     true,
     {{0, 3, 1, 1, 3}, {3, 1, 1, 1, -2}},
     2,
     Records(2) + "Ready to render 2.00 second zoom movie."},
    {"ZeroSpeedBetweenLevelsIsRefused",
     "zoomspeed = 1, fromzoom = 0, tozoom = 1\nzoomspeed = 0, fromzoom = 1, tozoom = 2\n",
     1,
     false,
     {{0, 1, 1, 1, 1}},
     2,
     Records(1) + kConfigError +
         "\n\nCommand error in line 2: \"zoomspeed = 0, fromzoom = 1, tozoom = 2 - startzoom and "
         "endzoom must match when speed is zero\"."},
    // Only the first error is named; the valid lines after it still count.
    {"FirstErrorNamedLaterLinesCount",
     "holdtime = 1\n# x\n  holdtime = 2\nHoldTime = 3 ,\nzoomspeed = 1 , fromzoom = 0, tozoom = 1\n"
     "holdtime = 4\n",
     10,
     false,
     {{0, 0, 0, 0, 1}, {0, 0, 0, 0, 3}, {0, 0, 0, 0, 4}},
     81,
     Records(3) + kConfigError + "\n\nCommand error in line 3: \"  holdtime = 2\"."},
    // A travel line missing a number is no travel.
    {"TravelWithoutAllNumbersIsAnError",
     "zoomspeed = 1, fromzoom = 0, tozoom = x\n",
     1,
     false,
     {},
     -1,
     Records(0) + kConfigError +
         "\n\nCommand error in line 1: \"zoomspeed = 1, fromzoom = 0, tozoom = x\"."},
    {"NoSegmentFails",
     "setzoomlevel = 3\n# only a jump\n\n",
     10,
     false,
     {},
     -1,
     Records(1) + kConfigError},
    {"EmptyFileFails", "", 10, false, {}, -1, Records(0) + kConfigError},
    // Times that add up to nothing or less would give a movie of no frame.
    {"TimesBelowZeroLeaveNoFrame",
     "holdtime = -5\n",
     10,
     false,
     {{0, 0, 0, 0, -5}},
     -49,
     Records(1) + kConfigError +
         "\n\nThe script's times add up to -5.00 seconds, which leaves no frame to render."},
    {"ASpeedAgainstTheTravelLeavesNoFrame",
     "zoomspeed = -1, fromzoom = 0, tozoom = 5\n",
     10,
     false,
     {{0, 5, -1, -1, -5}},
     -49,
     Records(1) + kConfigError +
         "\n\nThe script's times add up to -5.00 seconds, which leaves no frame to render."},
    {"TimesOfNothingLeaveNoFrame",
     "zoomspeed = 0, fromzoom = 3, tozoom = 3\n",
     10,
     false,
     {{0, 3, 0, 0, 0}},
     1,
     Records(1) + kConfigError +
         "\n\nThe script's times add up to 0.00 seconds, which leaves no frame to render."},
    // Numbers that are not finite make their line an error.
    {"NotANumberIsAnError",
     "holdtime = nan\n",
     10,
     false,
     {},
     -1,
     Records(0) + kConfigError + "\n\nCommand error in line 1: \"holdtime = nan\"."},
    {"InfinityIsAnError",
     "holdtime = 1\nzoomspeed = INF, fromzoom = 0, tozoom = 1\n",
     10,
     false,
     {{0, 0, 0, 0, 1}},
     11,
     Records(1) + kConfigError +
         "\n\nCommand error in line 2: \"zoomspeed = inf, fromzoom = 0, tozoom = 1\"."},
    {"OverflowIsAnError",
     "holdtime = 1e999\n",
     10,
     false,
     {},
     -1,
     Records(0) + kConfigError + "\n\nCommand error in line 1: \"holdtime = 1e999\"."},
    // A frame count beyond an int fails without a line to blame.
    {"FrameCountBeyondAnIntFails",
     "holdtime = 1e300\n",
     10,
     false,
     {{0, 0, 0, 0, 1e300}},
     -1,
     Records(1) + kConfigError},
    {"TinySpeedOverflowsTheCount",
     "zoomspeed = 1e-300, fromzoom = 0, tozoom = 0\nzoomspeed = 1e-300, fromzoom = 0, "
     "tozoom = 5\n",
     1,
     false,
     {{0, 5, 1e-300, 1e-300, 5 / 1e-300}},
     -1,
     Records(2) + kConfigError},
    // Numbers are decimal or exponent notation only: a hexadecimal one, of
    // any sign or case, makes its line an error.
    {"HexNumbersAreErrors",
     "holdtime = 0x10\nzoomspeed = 1, fromzoom = -0X1p2, tozoom = 1\nholdtime = 1\n"
     "setzoomlevel = +0x3\n",
     10,
     false,
     {{0, 0, 0, 0, 1}},
     11,
     Records(1) + kConfigError + "\n\nCommand error in line 1: \"holdtime = 0x10\"."},
};

INSTANTIATE_TEST_SUITE_P(CustomZoomScript, ScriptTable, ::testing::ValuesIn(kScripts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CustomZoomScript, AScriptThatDidNotOpenSaysHowToGoOn) {
  CustomZoomScript script;
  script.segments.push_back({});
  int frameCount = 0;
  std::string report;
  EXPECT_FALSE(script.LoadFile(kPath, &frameCount, 10, &report));
  EXPECT_TRUE(script.segments.empty());
  EXPECT_EQ(report,
            "Couldn't open file \"/m/deep.kvz.config\".\nCreate a config file or turn off the "
            "custom zoom setting.");
}

// A script is held whole: the text may be 1 MB at most, and a line in error
// is quoted by its first 200 characters, cut between UTF-8 characters.
TEST(CustomZoomScript, LongTextIsRefusedAndALongBadLineQuotedByItsStart) {
  CustomZoomScript script;
  int frameCount = 0;
  std::string report;
  const std::string hold = "holdtime = 1\n";
  std::string full = hold;
  full.resize(kMaxScriptBytes, '#');
  EXPECT_TRUE(script.Load(full, &frameCount, 10, kPath, &report)) << report;
  EXPECT_EQ(frameCount, 11);
  EXPECT_FALSE(script.Load(full + "\n", &frameCount, 10, kPath, &report));
  EXPECT_TRUE(script.segments.empty());
  EXPECT_EQ(report, std::string("Couldn't read file \"") + kPath +
                        "\".\nIt is larger than 1 MB, more than any zoom script needs.\n"
                        "Shorten it or turn off the custom zoom setting.");

  const std::string bad = std::string(199, 'x') + "\xc3\xa9" + std::string(100000, 'y');
  EXPECT_FALSE(script.Load(hold + bad, &frameCount, 10, kPath, &report));
  EXPECT_EQ(report, Records(1) + kConfigError + "\n\nCommand error in line 2: \"" +
                        std::string(199, 'x') + "...\".");
  const std::string zeroSpeed = "zoomspeed = 0, fromzoom = 1, tozoom = 2" + std::string(300, ' ');
  EXPECT_FALSE(script.Load(zeroSpeed, &frameCount, 10, kPath, &report));
  EXPECT_EQ(report, Records(0) + kConfigError + "\n\nCommand error in line 1: \"" +
                        zeroSpeed.substr(0, 200) +
                        "... - startzoom and endzoom must match when speed is zero\".");
}

std::vector<CustomZoomFrame> Walk(const std::vector<ZoomSegment>& segments, int rate, int limit) {
  CustomZoomPath path(segments, rate, limit);
  std::vector<CustomZoomFrame> frames;
  CustomZoomFrame frame;
  while (path.Next(&frame)) frames.push_back(frame);
  return frames;
}

// Twenty frames, levels 0.0 to 1.9, while the count says 21; the log's first
// lines as the user reads them.
TEST(CustomZoomPath, AWholeNumberOfFramesEndsOneShortOfTheCount) {
  const std::vector<CustomZoomFrame> frames = Walk({{0, 2, 1, 1, 2}}, 10, 21);
  ASSERT_EQ(frames.size(), 20u);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(frames[size_t(i)].number, i + 1);
    EXPECT_NEAR(frames[size_t(i)].zoom, i / 10.0, 1e-12);
  }
  std::string log = kCustomZoomLogHeader;
  for (int i = 0; i < 3; ++i) log += CustomZoomLogLine(frames[size_t(i)]);
  EXPECT_EQ(log,
            "Frame number,zooms,speed,acceleration\n"
            "1, 0.000000, 0.000000, 0.000000\n"
            "2, 0.100000, 1.000000, 1.000000\n"
            "3, 0.200000, 1.000000, 0.000000\n");
}

// Half way through an approach from rest to speed 2 the level is 0.5 less
// 1 / pi; the speed eases from 0 to 2 and the travel then runs at 2.
TEST(CustomZoomPath, AnApproachEasesItsSpeedAlongHalfACosine) {
  const std::vector<CustomZoomFrame> frames = Walk({{0, 1, 0, 2, 1}, {1, 3, 2, 2, 1}}, 4, 9);
  ASSERT_EQ(frames.size(), 8u);
  EXPECT_NEAR(frames[2].zoom, 0.5 - 1 / M_PI, 1e-12);
  EXPECT_NEAR(frames[4].zoom, 1.0, 1e-12);
  EXPECT_NEAR(frames[6].zoom, 2.0, 1e-12);
  EXPECT_NEAR(frames[6].speed, 2.0, 1e-12);
}

// Negative seconds fold the running time back; the path stops at the
// script's frame count instead of walking the long segment again and again.
TEST(CustomZoomPath, FoldedTimeStopsAtTheFrameCount) {
  EXPECT_EQ(Walk({{0, 5, 1, 1, 5}, {5, 0, 1, 1, -5}}, 1, 1).size(), 1u);
  EXPECT_TRUE(Walk({{0, 5, 1, 1, -5}}, 10, -49).empty());
  // Zero-second segments are never the frame's: the level jumps past them.
  const std::vector<CustomZoomFrame> jump = Walk({{0, 3, 0, 0, 0}, {3, 3, 0, 0, 1}}, 2, 3);
  ASSERT_EQ(jump.size(), 2u);
  EXPECT_EQ(jump[0].zoom, 3);
}

}  // namespace
}  // namespace player
