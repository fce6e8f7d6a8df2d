/*
 * Checks that the tables held by ColourTables give the same results as the record they are built
 * from. Tables sets the mapping on the record and then calls Rebuild, which fills the byte table.
 * The colour table is requested separately with a palette and goes stale after a rebuild. Further
 * tests hide counts above a displayed limit, go past the largest limit that tables serve, and
 * switch to a 16-colour display.
 */
#include "engine/ColourTables.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace engine {
namespace {

// Only the lowest channel depends on the seed. Seeds 11 and 99 shift it by 88, so the two palettes
// differ in every entry.
std::vector<Colour> TestPalette(int seed) {
  std::vector<Colour> palette(256);
  for (int i = 0; i < 256; ++i) {
    palette[size_t(i)] = Colour((i * 37 + seed) & 255) | Colour((i * 91 + 7) & 255) << 8 |
                         Colour((i * 53 + 3) & 255) << 16;
  }
  return palette;
}

// The record's fields must be set before Rebuild, because the tables are computed from them.
std::unique_ptr<ColourTables> Tables(int limit, int highWaterCap) {
  auto tables = std::make_unique<ColourTables>();
  tables->record.offset = 31;
  tables->record.acceleration = 3.5;
  tables->record.speed = 0.7;
  tables->record.interpolate = true;
  tables->Rebuild(limit, highWaterCap);
  return tables;
}

// Every value a table serves maps as the record maps it, in both tables.
void ExpectTablesFollowRecord(ColourTables& tables, const std::vector<Colour>& palette) {
  const uint8_t* bytes = tables.ByteTable();
  const Colour* colours = tables.TrueColourTable(palette.data());
  ASSERT_TRUE(bytes && colours);
  for (int v = ColourTables::kLowestValue; v <= ColourTables::kHighestValue; ++v) {
    ASSERT_EQ(bytes[v], tables.record.PaletteIndex(nullptr, v)) << v;
    ASSERT_EQ(colours[v], tables.record.InterpolatedColour(palette.data(), v)) << v;
    ASSERT_EQ(tables.IndexOf(v), bytes[v]) << v;
  }
}

TEST(ColourTables, TablesFollowTheRecordAndThePalette) {
  auto tables = Tables(1000, 1000);
  ExpectTablesFollowRecord(*tables, TestPalette(11));
  // Another palette rebuilds the colour table on request.
  const std::vector<Colour> other = TestPalette(99);
  EXPECT_FALSE(tables->ColourTableBuiltFrom(other.data()));
  ExpectTablesFollowRecord(*tables, other);
  EXPECT_TRUE(tables->ColourTableBuiltFrom(other.data()));
  // A rebuild for a new limit makes the colour table stale.
  tables->Rebuild(600, 1000);
  EXPECT_FALSE(tables->ColourTableBuiltFrom(other.data()));
  // The byte table follows the new limit at once: 599 is the last mapped count and 600 is
  // interior, although the cap stays at 1000.
  EXPECT_EQ(tables->ByteTable()[599], tables->record.PaletteIndex(nullptr, 599));
  EXPECT_EQ(tables->ByteTable()[600], kInteriorIndex);
}

TEST(ColourTables, ShowIterationLimitHidesCountsAndRestores) {
  auto tables = Tables(1000, 1000);
  const std::vector<Colour> palette = TestPalette(11);
  const std::vector<uint8_t> before(tables->ByteTable(), tables->ByteTable() + 1001);
  // This pointer is used again after both ShowIterationLimit calls, so the test also relies on the
  // colour table being changed in place.
  const Colour* colours = tables->TrueColourTable(palette.data());
  const std::vector<Colour> coloursBefore(colours, colours + 1001);
  // Counts from 100 up take the interior entry in both tables, and lower ones keep their values.
  // Raising the shown limit back to 1000 must bring the hidden values back without a Rebuild.
  tables->ShowIterationLimit(100);
  for (int v = 0; v <= 1000; ++v) {
    const bool hidden = v >= 100;
    EXPECT_EQ(tables->ByteTable()[v], hidden ? kInteriorIndex : before[size_t(v)]) << v;
    EXPECT_EQ(colours[v], hidden ? palette[kInteriorIndex] : coloursBefore[size_t(v)]) << v;
  }
  tables->ShowIterationLimit(1000);
  EXPECT_EQ(std::vector<uint8_t>(tables->ByteTable(), tables->ByteTable() + 1001), before);
  EXPECT_EQ(std::vector<Colour>(colours, colours + 1001), coloursBefore);
}

TEST(ColourTables, AboveTheTableCapOnlyTheRecordIsOffered) {
  const std::vector<Colour> palette = TestPalette(11);
  // A cap of 20000 still gets both tables and no record, while 25000 gets the record alone. A
  // caller must therefore check which pointer is null.
  for (const auto& [cap, tablesUsed] : {std::pair{20000, true}, std::pair{25000, false}}) {
    auto tables = Tables(cap, cap);
    EXPECT_EQ(tables->ByteTable() != nullptr, tablesUsed) << cap;
    EXPECT_EQ(tables->TrueColourTable(palette.data()) != nullptr, tablesUsed) << cap;
    EXPECT_EQ(tables->ColourMapRecord() != nullptr, !tablesUsed) << cap;
  }
  // Mapping through the record covers every value.
  auto tables = Tables(400000, 400000);
  EXPECT_EQ(tables->IndexOf(300000), tables->record.PaletteIndex(nullptr, 300000));
  // The complement of 400000 is -400001, a negative value, which maps to the interior.
  EXPECT_EQ(tables->IndexOf(~400000), kInteriorIndex);
  EXPECT_EQ(tables->ColourOf(300000, palette.data()),
            tables->record.InterpolatedColour(palette.data(), 300000));
}

TEST(ColourTables, SixteenColourDisplaysCycleTheSystemColours) {
  SetDisplayDepthQuery([] { return 4; });
  auto tables = Tables(400, 400);
  // The depth query is global, so it is reset for the tests that follow. The tables were already
  // built with it inside Tables, and the checks below read that result.
  SetDisplayDepthQuery(nullptr);
  // Counts below the limit map to v % 15 + 1, whatever the record's speed and acceleration: 14
  // gives 15, 15 wraps to 1, and 399 gives 9 + 1 = 10. Negative values and the limit itself give
  // 0.
  const std::pair<int, int> cases[] = {{-401, 0}, {-1, 0},   {0, 1},  {14, 15},
                                       {15, 1},   {399, 10}, {400, 0}};
  for (const auto& [v, index] : cases) EXPECT_EQ(tables->ByteTable()[v], index) << v;
}

}  // namespace
}  // namespace engine
