// The tool windows' arithmetic and texts, apart from any widget: the
// iteration slider's map against exact integer arithmetic, the status and
// location windows' fields, and the window-size presets.
#include <gtest/gtest.h>

#include <QSize>
#include <chrono>
#include <cmath>
#include <numbers>
#include <set>

#include "app/tools/IterDialog.h"
#include "app/tools/SetLocationDialog.h"
#include "app/tools/SetWindowSize.h"
#include "app/tools/StatusDialog.h"

using namespace app::tools;

namespace app {
namespace {

// trunc(((s - 40) / 460)^3 (R - 500) + s + 0.5) in exact integers: the
// floor of (2 (s - 40)^3 (R - 500) + (2s + 1) 460^3) / (2 460^3). Where the
// exact value is a whole number the window's double arithmetic may land a
// hair below it (0.7^3 in doubles is below 0.343): *tie says so.
int ExactSliderValue(int s, int top, bool* tie) {
  *tie = false;
  if (s <= 40) return s;
  const __int128 cube = __int128(460) * 460 * 460;
  const __int128 n = 2 * __int128(s - 40) * (s - 40) * (s - 40) * (top - 500) + (2 * s + 1) * cube;
  *tie = n % (2 * cube) == 0;
  return int(n / (2 * cube));
}

TEST(IterSlider, EveryPositionOfEveryRangeMatchesExactArithmeticAndMapsBack) {
  for (int top : kIterationRanges) {
    int previous = -1;
    for (int s = 0; s <= kIterSliderPositions; ++s) {
      const int value = IterSliderToValue(s, top);
      bool tie = false;
      const int exact = ExactSliderValue(s, top, &tie);
      if (!(tie && value == exact - 1)) {
        ASSERT_EQ(value, exact) << "range " << top << " position " << s;
      }
      ASSERT_GT(value, previous) << "range " << top << " position " << s;
      previous = value;
      // Every limit of the position's band maps back to it.
      ASSERT_EQ(IterValueToSlider(value, top), s) << "range " << top << " position " << s;
      if (s < kIterSliderPositions) {
        const int last = IterSliderToValue(s + 1, top) - 1;
        ASSERT_EQ(IterValueToSlider(last, top), s) << "range " << top << " limit " << last;
      }
    }
    EXPECT_EQ(IterSliderToValue(kIterSliderPositions, top), top);
  }
}

TEST(IterSlider, NamedPositionsLimitsAndRanges) {
  EXPECT_EQ(IterSliderToValue(41, 2000), 41);  // the cubic term rounds to 0
  EXPECT_EQ(IterSliderToValue(270, 2000), 458);
  EXPECT_EQ(IterSliderToValue(499, 500000000), 496746216);
  EXPECT_EQ(IterValueToSlider(458, 2000), 270);
  EXPECT_EQ(IterValueToSlider(459, 2000), 270);
  EXPECT_EQ(IterValueToSlider(-5, 2000), 0);
  EXPECT_EQ(IterValueToSlider(2000, 2000), 500);
  EXPECT_EQ(IterValueToSlider(INT32_MAX, 500000000), 500);

  const struct {
    int limit, range;
  } ranges[] = {{0, 0},       {2000, 0},      {2001, 1},      {1000000, 5},
                {1000001, 6}, {500000000, 7}, {500000001, 7}, {INT32_MAX, 7}};
  for (const auto& c : ranges) EXPECT_EQ(NeededRangeIndex(c.limit), c.range) << c.limit;
  EXPECT_EQ(IterValueToSlider(1000001, kIterationRanges[6]), 209);
}

TEST(StatusTexts, FieldsAsTheWindowShowsThem) {
  EXPECT_EQ(StatusZoomText(-0.04), "0.0");  // never "-0.0"
  EXPECT_EQ(StatusZoomText(-0.06), "-0.1");
  EXPECT_EQ(StatusZoomText(12.34), "12.3");
  EXPECT_EQ(StatusZoomText(0), "0.0");

  EXPECT_EQ(StatusPercentText(0.573, 100), "57%");
  EXPECT_EQ(StatusPercentText(0.573, 100.1), "57.3%");
  EXPECT_EQ(StatusPercentText(0.999, 3), "99%");
  EXPECT_EQ(StatusPercentText(1.0, 3), "100%");

  EXPECT_EQ(StatusCountText(-1), "Unknown");
  EXPECT_EQ(StatusCountText(-2), "Infinite");
  EXPECT_EQ(StatusCountText(0), "0");
  EXPECT_EQ(StatusCountText(123456), "123456");
  EXPECT_EQ(StatusMaxIterationsText(256, false), "256 - 16 bit");
  EXPECT_EQ(StatusMaxIterationsText(20000, true), "20000 - 32 bit");
}

TEST(StatusTexts, Statistics) {
  const struct {
    double total;
    int calculated, guessed;
    double seconds;
    StatusStatistics expected;
  } cases[] = {
      {1234567, 1000, 250, 2, {"1,234,567", "1,234.5", "617,283.5", "750 - 75.0%", "250 - 25.0%"}},
      // No cell yet: no share, an average of 0.
      {0, 0, 0, 5, {"0", "0.0", "0.0", "0", "0"}},
      // The first 10 ms show no rate; above a million a second, no decimal.
      {5000, 10, 0, 0.005, {"5,000", "500.0", "0", "10 - 100.0%", "0 - 0.0%"}},
      {3e9,
       3000000,
       1000000,
       1.5,
       {"3,000,000,000", "1,000.0", "2,000,000,000", "2,000,000 - 66.7%", "1,000,000 - 33.3%"}},
  };
  for (const auto& c : cases) {
    const StatusStatistics texts =
        StatusStatisticsTexts(c.total, c.calculated, c.guessed, c.seconds);
    EXPECT_EQ(texts.total, c.expected.total) << c.total;
    EXPECT_EQ(texts.average, c.expected.average) << c.total;
    EXPECT_EQ(texts.rate, c.expected.rate) << c.total;
    EXPECT_EQ(texts.calculated, c.expected.calculated) << c.total;
    EXPECT_EQ(texts.guessed, c.expected.guessed) << c.total;
  }
}

TEST(LocationTexts, ZoomCountAndMagnification) {
  EXPECT_EQ(LocationZoomText(5), "5.000");
  EXPECT_EQ(LocationZoomText(-0.5), "-0.500");
  EXPECT_EQ(LocationZoomText(123.456), "123.46");
  EXPECT_EQ(LocationZoomText(1234.56), "1234.6");

  const struct {
    double zoom;
    const char* text;
  } magnifications[] = {
      {0, "1.000"},
      {-1, "0.500"},
      {10, "1.024e+003 = 1.024 thousand"},
      {19.9, "9.784e+005 = 978.4 thousand"},
      {20, "1.049e+006 = 1.049 million"},
      {25, "3.355e+007 = 33.55 million"},
      {33.2, "9.867e+009 = 9.867 thousand million"},
      {39.8, "9.572e+011 = 957.2 thousand million"},  // the longest
      // Deeper the words would not fit their line.
      {50, "1.126e+015"},
      {60, "1.153e+018"},
      {7700, "8.530e+2317"},  // past what a double holds, about the deepest location
      {-HUGE_VAL, "0.000"},
  };
  for (const auto& c : magnifications) EXPECT_EQ(MagnificationText(c.zoom), c.text) << c.zoom;
}

TEST(LocationTexts, HugeAndEndlessZoomsEndPromptly) {
  // Stepping down a million at a time would take longer than the universe.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(MagnificationText(1e300), "2^1e+300");
  EXPECT_EQ(MagnificationText(HUGE_VAL), "inf");
  EXPECT_EQ(MagnificationText(std::nan("")).find("nan") != std::string::npos, true);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(LocationTexts, RotationInDegrees) {
  const double pi = std::numbers::pi;
  const struct {
    double radians;
    const char* text;
  } cases[] = {
      {0, "0.0"},
      {-0.0, "0.0"},  // an upright frame's angle, never "-0.0"
      {pi / 2, "90.0"},
      {-pi / 2, "270.0"},  // negative angles are lifted
      {-5 * pi / 2, "270.0"},
      {-2 * pi, "0.0"},  // exactly -360 degrees: a whole turn back, never "-0.0"
      {-4 * pi, "0.0"},
      {2 * pi, "360.0"},  // a whole turn and more are shown as they are
      {3 * pi, "540.0"},
  };
  for (const auto& c : cases) EXPECT_EQ(RotationText(c.radians), c.text) << c.radians;
  // A hundred-digit turn or an endless one is not counted off a turn at a time.
  const std::string far = RotationText(-1e300);
  const double degrees = std::stod(far);
  EXPECT_GE(degrees, 0);
  EXPECT_LE(degrees, 360);
  EXPECT_FALSE(RotationText(-HUGE_VAL).empty());
  EXPECT_EQ(RotationText(1e300).size(), 304u);  // 5.7e301 degrees, as it is
}

TEST(WindowSizePresets, SizesIdsAndTheDesktop) {
  std::set<int> ids;
  for (const WindowSizePreset& preset : WindowSizePresets()) {
    EXPECT_TRUE(ids.insert(preset.id).second) << preset.text;
    const QSize size = PresetSize(preset, QSize(2560, 1440));
    if (preset.id == 1182) {
      EXPECT_EQ(size, QSize(2560, 1440));
    } else {
      // The text names the size (a '*' stands for 'x' on one button).
      std::string digits;
      for (const char* c = preset.text; *c; ++c)
        if (*c != '&') digits += *c == '*' ? 'x' : *c;
      EXPECT_EQ(digits, std::to_string(size.width()) + " x " + std::to_string(size.height()));
    }
  }
  EXPECT_EQ(ids.size(), 13u);
}

}  // namespace
}  // namespace app
