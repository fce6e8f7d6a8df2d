/*
 * Checks how ColourMapParams turns an iteration count into a palette index and into a blended
 * colour. Record fills in the fields and calls Prepare, and the tests query the finished record.
 * The first test compares a grid of mappings and counts with the answers from
 * fixedtest::AskOracle. The others work out small cases by hand: wrapping, interior counts, linear
 * against logarithmic mapping, halfway blending and the range of the byte table.
 */
#include "engine/ColourMapParams.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/FixedTestSupport.h"

namespace engine {
namespace {

// The odd multipliers make each channel run through all 256 byte values once, so no two entries
// share a colour and a wrong index shows up. Entry 0 has the channels 11, 7 and 3, lowest byte
// first.
Colour PaletteEntryOf(int i) {
  return Colour((i * 37 + 11) & 255) | Colour((i * 91 + 7) & 255) << 8 |
         Colour((i * 53 + 3) & 255) << 16;
}

std::vector<Colour> TestPalette() {
  std::vector<Colour> palette(256);
  for (int i = 0; i < 256; ++i) palette[size_t(i)] = PaletteEntryOf(i);
  return palette;
}

// The limit is set to the same value as the maximum, so a count equal to maximum is already
// interior. Prepare comes last, once the fields it works from are set.
ColourMapParams Record(int offset, double acceleration, double speed, bool interpolate,
                       int maximum) {
  ColourMapParams record;
  record.offset = offset;
  record.acceleration = acceleration;
  record.speed = speed;
  record.interpolate = interpolate;
  record.maximumIterations = maximum;
  record.limit = maximum;
  record.Prepare();
  return record;
}

struct Mapping {
  int offset;
  double acceleration;
  double speed;
  bool interpolate;
  int maximum;
};

// Mappings across the accepted ranges, with limits from the smallest cap to
// the largest, and counts from -1 past the limit.
TEST(ColourMapParams, IndexesAndColoursMatchTheFormulas) {
  const Mapping mappings[] = {
      {0, 1.0, 1.0, false, 400},     {17, 1.0, 2.0, true, 400},
      {227, 1.0, 0.1, true, 16000},  {5, 1.5, 1.0, false, 1000},
      {100, 10.0, 30.0, true, 600},  {3, 4.25, 0.37, true, 500000000},
      {0, 1.0001, 1.0, true, 20000}, {200, 7.0, 0.1, false, 500000000},
  };
  // The values sit on both sides of the places where the result changes: 227 to 229 around the
  // palette wrap and 399 to 401 around the smallest limit. 16777217 is 2^24 + 1, which a float
  // cannot hold.
  const std::vector<int> counts = {-20001, -1,    0,     1,     2,      3,        7,
                                   99,     227,   228,   229,   399,    400,      401,
                                   999,    15999, 19999, 20000, 123457, 16777217, 499999999};
  std::vector<std::string> requests;
  std::vector<std::pair<int, bool>> asked;  // count, colour
  for (const Mapping& m : mappings) {
    for (const int n : counts) {
      for (const char* kind : {"index", "colour"}) {
        char line[200];
        // Seventeen significant digits carry a double through text unchanged, so both sides
        // compute from the same bits. The maximum is sent twice because Record also uses it as the
        // limit.
        std::snprintf(line, sizeof line, "%s %d %.17g %.17g %d %d %d %d", kind, m.offset,
                      m.acceleration, m.speed, m.interpolate ? 1 : 0, m.maximum, m.maximum, n);
        requests.push_back(line);
      }
    }
  }
  const std::vector<std::string> answers = fixedtest::AskOracle(COLOUR_ORACLE, requests);
  // Stops here on a short reply, since the loop below indexes answers without a check.
  ASSERT_EQ(answers.size(), requests.size());
  const std::vector<Colour> palette = TestPalette();
  size_t at = 0;
  for (const Mapping& m : mappings) {
    const ColourMapParams record =
        Record(m.offset, m.acceleration, m.speed, m.interpolate, m.maximum);
    for (const int n : counts) {
      SCOPED_TRACE(testing::Message() << "offset " << m.offset << " acceleration " << m.acceleration
                                      << " speed " << m.speed << " n " << n);
      // The answers are consumed in the order the requests were made: mapping, count, then index
      // before colour.
      EXPECT_EQ(std::to_string(record.PaletteIndex(nullptr, n)), answers[at++]);
      EXPECT_EQ(std::to_string(record.InterpolatedColour(palette.data(), n)), answers[at++]);
    }
  }
}

// The linear mapping cycles through the 228 entries 10 to 237, so 399 gives 171 + 10 = 181.
TEST(ColourMapParams, LinearMappingWrapsAndShowsTheLimitAsInterior) {
  const ColourMapParams record = Record(0, 1.0, 1.0, false, 400);
  const std::pair<int, int> cases[] = {{0, 10},
                                       {227, 237},
                                       {228, 10},
                                       {399, 399 % 228 + 10},
                                       {400, kInteriorIndex},
                                       {-1, kInteriorIndex},
                                       {-401, kInteriorIndex}};
  for (const auto& [n, index] : cases) EXPECT_EQ(record.PaletteIndex(nullptr, n), index) << n;
}

TEST(ColourMapParams, AccelerationOneIsLinearWhateverTheLimit) {
  ColourMapParams record = Record(0, 1.0, 1.0, false, 400);
  // A leftover k must not matter: with an acceleration of exactly 1, Prepare still chooses the
  // linear mapping.
  record.k = 123.0;
  record.Prepare();
  EXPECT_FALSE(record.logarithmic);
  EXPECT_TRUE(Record(0, 1.0000001, 1.0, false, 400).logarithmic);
}

TEST(ColourMapParams, InterpolationBlendsHalfwayAtSpeedTwo) {
  const std::vector<Colour> palette = TestPalette();
  // Count 3 at speed 2 lies at 1.5 + 10 = 11.5, halfway between entries 11 and 12.
  const Colour c = Record(0, 1.0, 2.0, true, 400).InterpolatedColour(palette.data(), 3);
  for (int shift = 0; shift < 24; shift += 8) {
    const int a = int(PaletteEntryOf(11) >> shift & 255),
              b = int(PaletteEntryOf(12) >> shift & 255);
    // The added 0.5 makes the cast round to nearest. The lowest channel goes from 162 to 199, so
    // 162 + 18.5 + 0.5 gives 181.
    EXPECT_EQ(int(c >> shift & 255), int((b - a) * 0.5 + a + 0.5)) << shift;
  }
  // Without interpolation the count takes entry 11 (1.5 truncated), where
  // the 8-bit index rounds to 12.
  const ColourMapParams flat = Record(0, 1.0, 2.0, false, 400);
  EXPECT_EQ(flat.InterpolatedColour(palette.data(), 3), PaletteEntryOf(11));
  EXPECT_EQ(flat.PaletteIndex(nullptr, 3), 12);
}

TEST(ColourMapParams, ByteTableServesOnlyItsRange) {
  // A table whose every entry is 7: counts up to 20000 come from it, larger
  // ones are computed, never read past its end.
  std::vector<uint8_t> block(40004, 7);
  // The pointer stands at value 0 inside the block, so negative counts can index backwards from
  // it.
  const uint8_t* table = block.data() + 20001;
  const ColourMapParams record = Record(0, 1.0, 1.0, false, 500000);
  EXPECT_EQ(record.PaletteIndex(table, 20000), 7);
  // The block still holds a 7 at this position, so a lookup one past the range would return 7
  // instead of the computed 165 + 10 = 175.
  EXPECT_EQ(record.PaletteIndex(table, 20001), 20001 % 228 + 10);
  EXPECT_EQ(record.PaletteIndex(table, 40001), 40001 % 228 + 10);
}

}  // namespace
}  // namespace engine
