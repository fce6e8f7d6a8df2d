/*
 * Checks the status bar texts for zoom depth, percentage, size and angle against exact strings.
 */
#include "app/shell/StatusPaneText.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace app::shell;

namespace app {
namespace {

// The unrounded value picks the format: 0 up to 100 gets two decimals, anything else one, so
// 99.999 reads 100.00 but 100 reads 100.0.
TEST(StatusPaneText, ZoomsPaneChoosesItsDecimalsByRange) {
  const struct {
    double zooms;
    const char* text;
  } cases[] = {
      {-3.31, "-3.3 Zooms"}, {12.344, "12.34 Zooms"},   {150, "150.0 Zooms"},
      {0, "0.00 Zooms"},     {99.999, "100.00 Zooms"},  {100, "100.0 Zooms"},
      {-0.04, "-0.0 Zooms"}, {1234.56, "1234.6 Zooms"},
  };
  for (const auto& c : cases) EXPECT_EQ(ZoomsPaneText(c.zooms), c.text) << c.zooms;
}

TEST(StatusPaneText, PercentSizeAndAngle) {
  EXPECT_EQ(PercentPaneText(-1), " ");
  EXPECT_EQ(PercentPaneText(75), "75%");
  EXPECT_EQ(PercentPaneText(100), "100%");
  EXPECT_EQ(SizePaneText(640, 480), "W: 640  H: 480");
  // Radians become degrees from 0 up: -90 wraps to 270.
  EXPECT_EQ(AnglePaneText(-M_PI / 2), "270.0 degrees");
  EXPECT_EQ(AnglePaneText(0.5), "28.6 degrees");
  EXPECT_EQ(AnglePaneText(0), "0.0 degrees");
}

}  // namespace
}  // namespace app
