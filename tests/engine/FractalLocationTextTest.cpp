// Typed coordinates, ranges and the Julia seed.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/FractalLocation.h"
#include "support/FixedTestSupport.h"
#include "support/LocationTestSupport.h"

namespace engine {

using namespace fixedtest;

namespace {

// The unwanted part is passed as null. The result is a double, so the tests that use it compare
// the centre at double precision, not to the last word.
double CentreX(const FractalLocation& l) {
  FixedNumber x;
  l.GetCentre(&x, nullptr);
  return x.ToDouble();
}

double CentreY(const FractalLocation& l) {
  FixedNumber y;
  l.GetCentre(nullptr, &y);
  return y.ToDouble();
}

// A range gives the midpoint and the absolute width: "-2|1" gives (-2 + 1) / 2 = -0.5 and 3, and
// "5|3" gives 4 and 2 although its ends are reversed. A nonzero result does not leave the centre
// alone: "x|2" zeroes it and "1e5" leaves the 1 read before the stop, so a caller has to check the
// result before using either number.
TEST(CoordinateText, CoordinateText_ValuesAndRanges) {
  struct Case {
    const char* text;
    int result;
    const char* centre;
    const char* width;  // null: width untouched (7)
  };
  const Case cases[] = {
      {"-0.75", 0, "-0.75", nullptr}, {"-2|1", 0, "-0.5", "3"}, {"5|3", 0, "4", "2"},
      {"3/5", 0, "4", "2"},           {"3:5", 0, "4", "2"},     {"1.0|2.0|-0.5|0.5", 0, "1.5", "1"},
      {"1|2|-0.5|0.5", 2, "0", "0"},  {"x|2", 2, "0", "0"},     {"1e5", 2, "1", nullptr},
  };
  for (const Case& c : cases) {
    // Start values that no case expects as a parsed result, so a number left unwritten shows up.
    // The 7 is a raw integer in units of the lowest word, which is why it is compared with
    // mpz_class(7) below.
    FixedNumber centre = MakeNumber(5, 120), width = MakeNumber(7, 120);
    EXPECT_EQ(ParseCoordinateText(c.text, centre, &width), c.result) << c.text;
    EXPECT_EQ(ExactOf(centre), ExactOf(FromText(c.centre))) << c.text;
    EXPECT_EQ(ValueOf(width), c.width ? ValueOf(FromText(c.width)) : mpz_class(7)) << c.text;
  }
  // Texts of any length: too many digits is a result, not an overflow.
  const std::string longText = "0." + std::string(10000, '3') + "|1";
  FixedNumber centre;
  EXPECT_EQ(ParseCoordinateText(longText, centre, nullptr), FixedNumber::kParseTooManyDigits);
  // The midpoint of 0.5 and 0.75 is 0.625; what follows the spaces does not affect the result.
  const std::string longTail = "0.5|0.75" + std::string(10000, ' ') + "junk";
  EXPECT_EQ(ParseCoordinateText(longTail, centre, nullptr), FixedNumber::kParseOk);
  EXPECT_EQ(centre.ToDouble(), 0.625);
}

TEST(CoordinateText, CoordinateText_RealAndImaginaryParts) {
  auto location = MakeLocation(640, 480);
  FractalLocation& l = *location;
  // Starts nonzero so that the 0 below proves the call wrote it: a single value has no width and
  // asks for no zoom.
  double zoom = 99;
  EXPECT_TRUE(l.SetRealFromText("-0.75", zoom));
  EXPECT_EQ(zoom, 0);
  EXPECT_EQ(CentreX(l), -0.75);
  EXPECT_EQ(l.CurrentStep(), 1);
  EXPECT_EQ(l.UndoLabel(), kUndoChangedReal);

  // The setters move the centre but only report the zoom still to be applied, so this count stays
  // valid for the later expectations. For "-2|1" the change is log2(4.201 / 3) less the present
  // count, about 0.485.
  const double before = l.zoomCount;
  EXPECT_TRUE(l.SetRealFromText("-2|1", zoom));
  EXPECT_EQ(CentreX(l), -0.5);
  EXPECT_NEAR(zoom, std::log2(4.201 / 3) - before, 1e-12);

  EXPECT_TRUE(l.SetImaginaryFromText("0.25:0.5", zoom));
  EXPECT_EQ(CentreY(l), 0.375);
  EXPECT_NEAR(zoom, std::log2(4.201 / 0.25) - before, 1e-12);
  EXPECT_EQ(l.UndoLabel(), kUndoChangedImaginary);

  // Four values typed into the real part set both parts and the zoom from
  // the imaginary range.
  const int steps = l.CurrentStep();
  // Each part pushes its own step, so undoing this one entry takes two steps back.
  EXPECT_TRUE(l.SetRealFromText("1.0|2.0|-0.5|0.5", zoom));
  EXPECT_EQ(CentreX(l), 1.5);
  EXPECT_EQ(CentreY(l), 0);
  EXPECT_NEAR(zoom, std::log2(4.201 / 1) - before, 1e-12);
  EXPECT_EQ(l.CurrentStep(), steps + 2);

  // Rejected texts change nothing and push no step.
  const std::string frame = FrameText(l);
  for (const char* text : {"1|2|-0.5|0.5", "abc", "100000000", "--1"}) {
    EXPECT_FALSE(l.SetRealFromText(text, zoom)) << text;
    EXPECT_EQ(FrameText(l), frame) << text;
  }
  EXPECT_EQ(l.CurrentStep(), steps + 2);
}

// The displayed text is rounded, so it need not equal the centre exactly, yet it must count as
// unchanged. Unlike an accepted single value, it leaves zoom at 5 instead of setting it to 0.
TEST(CoordinateText, CoordinateText_TheDisplayedValueIsNoChange) {
  auto location = MakeLocation(640, 480);
  FractalLocation& l = *location;
  l.ChangeZoomCount(30, false);
  l.SetCentre(FromText("-0.743643887037151"), FromText("0.131825904205330"));
  FixedNumber x, y;
  l.GetCentre(&x, &y);
  const std::string shownX = x.Format(l.precisionBits + 3, true);
  const std::string shownY = y.Format(l.precisionBits + 3, true);
  // Makes sure the text really holds digit separators, so that the parser has to accept them.
  ASSERT_NE(shownX.find(','), std::string::npos);
  double zoom = 5;
  EXPECT_FALSE(l.SetRealFromText(shownX, zoom));
  EXPECT_FALSE(l.SetImaginaryFromText(shownY, zoom));
  EXPECT_EQ(l.CurrentStep(), 0);
  EXPECT_EQ(zoom, 5);
}

TEST(CoordinateText, CoordinateText_ARangeTooNarrowForADoubleStillZooms) {
  auto location = MakeLocation(640, 480);
  FractalLocation& l = *location;
  // The width 10^-1101 is zero as a double.
  const std::string zeros(1100, '0');
  double zoom = 0;
  ASSERT_TRUE(l.SetRealFromText("0." + zeros + "1|0." + zeros + "2", zoom));
  ASSERT_TRUE(std::isfinite(zoom));
  // About 2.07 + 3657.44 = 3659.51 doublings, which can only come from a logarithm taken without
  // first turning the width into a double.
  EXPECT_NEAR(zoom, std::log2(4.201) + 1101 * std::log2(10.0) - l.zoomCount, 1e-6);
  l.ChangeZoomCount(zoom, false);
  EXPECT_NEAR(l.zoomCount, std::log2(4.201) + 1101 * std::log2(10.0), 1e-3);
}

TEST(CoordinateText, CoordinateText_JuliaSeed) {
  auto location = MakeLocation(640, 480);
  FractalLocation& l = *location;
  const FixedNumber seed = FromText("-0.8");
  EXPECT_TRUE(l.SetJuliaSeed(&seed, nullptr, true));
  EXPECT_DOUBLE_EQ(l.approximations[FractalLocation::kJuliaX], -0.8);
  const FixedNumber seedY = FromText("0.156");
  EXPECT_TRUE(l.SetJuliaSeed(nullptr, &seedY, true));
  EXPECT_EQ(l.CurrentStep(), 1) << "successive seed changes make one step";
  EXPECT_EQ(l.UndoLabel(), kUndoJuliaSeed);
  // Nearly equal: no change, no step.
  FixedNumber close = seed;
  // Flips the lowest bit of the lowest word, the smallest possible difference.
  close.words[0] ^= 1;
  EXPECT_FALSE(l.SetJuliaSeed(&close, &seedY, true));
  EXPECT_FALSE(l.SetJuliaSeed(nullptr, nullptr, true));
  EXPECT_EQ(l.CurrentStep(), 1);
  // Without asking for a step, none is pushed.
  const FixedNumber other = FromText("0.3");
  EXPECT_TRUE(l.SetJuliaSeed(&other, &other, false));
  EXPECT_EQ(l.CurrentStep(), 1);
  // Undo returns to the seed before the first change.
  l.StepBack();
  EXPECT_EQ(l.juliaX.Sign(), 0);
  EXPECT_EQ(l.juliaY.Sign(), 0);

  // A shorter seed becomes a 120-word one, its low words zero rather than
  // what lay below its value (which the chunk writer would save).
  FixedNumber shortSeed = FromText("0.25");
  // The value now lies in the top four words, 116 to 119; the loop fills the 116 words below with
  // ones, so a plain copy of the array would be caught.
  shortSeed.count = 4;
  for (int i = 0; i < FixedNumber::kMaxWords - 4; ++i) shortSeed.words[i] = ~0ull;
  EXPECT_TRUE(l.SetJuliaSeed(&shortSeed, nullptr, false));
  EXPECT_EQ(l.juliaX.count, FixedNumber::kMaxWords);
  for (int i = 0; i < FixedNumber::kMaxWords - 4; ++i) ASSERT_EQ(l.juliaX.words[i], 0u) << i;
  EXPECT_DOUBLE_EQ(l.approximations[FractalLocation::kJuliaX], 0.25);
}

}  // namespace

}  // namespace engine
