// The shared palette: presets against an independent evaluation, the
// display palette's rebuild and rotation, cycling by the clock, and the
// palette chunks, hostile ones included.
#include "app/Palette.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <cstdlib>
#include <cstring>

#include <fstream>

#include "PaletteTestSupport.h"
#include "ScriptedUserMessages.h"
#include "TempFolder.h"
#include "app/PalettePresets.h"
#include "engine/VariousSettings.h"

namespace app {
namespace {

using framework::PaletteEntry;
using framework::ui::SharedPalette;

// Takes only the first count points; whatever the arrays hold beyond them is not compared.
std::vector<std::pair<int, int>> PointsOf(const CurveEdit& curve) {
  std::vector<std::pair<int, int>> out;
  for (int i = 0; i < curve.count; ++i) out.emplace_back(curve.x[i], curve.y[i]);
  return out;
}

// Compares the flags as well as the colour, so an entry that loses its reserved flag counts as
// different.
bool SameEntry(const PaletteEntry& a, const PaletteEntry& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue && a.flags == b.flags;
}

TEST(Palette, PresetsGiveTheColoursOfTheirCurves) {
  TempFolder folder;
  const std::string path = folder / "presets.txt";
  {
    // The inner block closes the stream, which flushes the file before the Python script opens it.
    std::ofstream out(path);
    for (int n = 1; n <= kPresetCount; ++n) {
      Palette palette;
      palette.LoadPreset(n);
      palette.BuildPaletteEntries();
      // Presets are numbered from 1 while their table starts at 0.
      const PalettePreset& preset = PalettePresets[n - 1];
      EXPECT_EQ(palette.stripes, preset.stripes) << n;
      const PaletteEntry interior = {preset.interior[0], preset.interior[1], preset.interior[2],
                                     framework::kPaletteReserved};
      EXPECT_TRUE(SameEntry(PaletteEntries[kInteriorEntry], interior)) << n;
      for (int i = kEdgeFillEntry; i <= 245; ++i) {
        EXPECT_TRUE(SameEntry(PaletteEntries[i], {0, 0, 0, framework::kPaletteReserved})) << i;
      }
      // Each preset becomes one line of 228 colours, entries 10 to 237, which the script compares
      // with its own evaluation.
      for (int i = kFirstCurveEntry; i < kFirstCurveEntry + kCurvePositions; ++i) {
        const PaletteEntry& e = PaletteEntries[i];
        EXPECT_EQ(e.flags, framework::kPaletteReserved);
        out << int(e.red) << ',' << int(e.green) << ',' << int(e.blue) << ' ';
      }
      out << '\n';
    }
  }
  // Zero means that the script ran and exited without an error; a mismatch or a script that can't
  // start gives another value.
  EXPECT_EQ(std::system(("/usr/bin/python3 " PALETTE_ORACLE " presets '" + path + "'").c_str()), 0);

  Palette palette;
  palette.LoadPreset(9);  // "Black and White": stripes of two one-point curves
  palette.BuildPaletteEntries();
  // With stripes, neighbouring positions take their colours from different curves. A one-point
  // curve is constant, so green is 255 at even positions and 0 at odd ones.
  for (int p = 0; p < kCurvePositions; ++p) {
    EXPECT_EQ(PaletteEntries[kFirstCurveEntry + p].green, p % 2 ? 0 : 255) << p;
  }
}

TEST(Palette, PresetsLeaveTheCyclingStateAlone) {
  Palette palette;
  palette.scrollPosition = 5;
  palette.cycleSpeed = 99;
  palette.cycling = palette.cycleBackwards = true;
  palette.editingOdd = 1;
  // The edge fill belongs to the preset rather than to the cycling state, so unlike the fields
  // above it must be reset.
  PaletteEntries[kEdgeFillEntry].red = 200;
  palette.LoadPreset(2);
  EXPECT_EQ(palette.scrollPosition, 5);
  EXPECT_EQ(palette.cycleSpeed, 99);
  EXPECT_TRUE(palette.cycling && palette.cycleBackwards);
  EXPECT_EQ(palette.editingOdd, 1);
  EXPECT_EQ(PaletteEntries[kEdgeFillEntry].red, 0);
  EXPECT_EQ(PointsOf(palette.curves[0]),
            (std::vector<std::pair<int, int>>{{27, 255}, {59, 255}, {93, 0}, {218, 0}}));
  // None of these numbers names a preset. Loading them must do nothing, which leaves the four
  // points of preset 2.
  for (int n : {0, 11, -1}) {
    palette.LoadPreset(n);
    EXPECT_EQ(palette.curves[0].count, 4) << n;
  }
}

TEST(Palette, RebuildFillsTheDisplayPaletteAndTellsEveryone) {
  Palette palette;
  RecordingEditor editor;
  RecordingHost host;
  palette.SetEditorHooks(&editor);
  palette.SetHost(&host);
  // Changes a curve without rebuilding, so the colour table is out of date and a rebuild will be
  // visible.
  palette.curves[0].SetPoint(50, 17);

  // Without the main frame's palette nothing happens, not even the colours.
  const auto before = CurveColours();
  // SharedPalette is null here, and the update must return before it touches the colours or tells
  // anyone.
  palette.UpdatePalette(0);
  EXPECT_EQ(CurveColours(), before);
  EXPECT_EQ(host.broadcasts, 0);

  SharedPaletteScope shared;
  // The recording editor ignores notices until it has a window, so this must be set before the
  // update that is counted.
  editor.hasWindow = true;
  palette.UpdatePalette(0);
  EXPECT_NE(CurveColours(), before);
  // Runs through the edge fill entry, since the display palette needs that colour as well as the
  // curve colours.
  for (int i = kFirstCurveEntry; i <= kEdgeFillEntry; ++i) {
    const PaletteEntry& e = PaletteEntries[i];
    EXPECT_EQ((*SharedPalette)[i], qRgb(e.red, e.green, e.blue)) << i;
  }
  EXPECT_EQ(editor.realisations, 1);
  EXPECT_EQ(host.frameRealisations, 1);
  EXPECT_EQ(host.broadcasts, 1);
}

// The clock the cycling stopwatch reads.
double testNow = 0;
// Returns whatever testNow holds, so a test moves time by assignment and never waits.
double TestClock() {
  return testNow;
}

TEST(Palette, CyclingMovesWhatTheClockOwesAtMostTenAtATime) {
  // Steps owed are speed times elapsed seconds, less those already moved. Steady: 30 × 0.1 = 3
  // gives 117, the same time again adds nothing, and 0.2 s brings 3 more. Stripes: 0.04 s owes 1,
  // which waits, and 0.07 s owes 2, giving 116. Late: 30 are owed, 10 move and 20 are dropped, so
  // 1.1 s adds only 3. Wrapping is modulo 228: 3 − 5 gives 226 and 225 + 5 gives 2.
  const struct {
    const char* what;
    int preset, speed;
    bool backwards;
    int scroll;
    // Seconds since cycling started, not gaps between ticks.
    std::vector<double> ticks;
    std::vector<int> scrolls;  // after each tick
  } cases[] = {
      {"steady", 1, 30, false, 114, {0.1, 0.1, 0.2}, {117, 117, 120}},
      {"stripes move in pairs, the odd one stays owed",
       3,
       30,
       false,
       114,
       {0.04, 0.07},
       {114, 116}},
      {"a late tick moves ten and forgets the rest",
       1,
       30,
       false,
       114,
       {1.0, 1.0, 1.1},
       {124, 124, 127}},
      {"backwards below 0", 1, 50, true, 3, {0.1}, {226}},
      {"forwards past 227", 1, 50, false, 225, {0.1}, {2}},
  };
  framework::SetSecondsClock(TestClock);
  for (const auto& c : cases) {
    // Set before StartCycling, so that the stopwatch starts at 1000 and the tick times count from
    // there.
    testNow = 1000;
    SharedPaletteScope shared;
    Palette palette;
    RecordingEditor editor;
    palette.SetEditorHooks(&editor);
    palette.LoadPreset(c.preset);
    palette.cycleSpeed = c.speed;
    palette.cycleBackwards = c.backwards;
    palette.scrollPosition = c.scroll;
    // Fills the display palette at the starting position first, because the ticks then rotate the
    // entries already there.
    palette.UpdatePalette(0);
    palette.StartCycling();
    for (size_t k = 0; k < c.ticks.size(); ++k) {
      testNow = 1000 + c.ticks[k];
      palette.CycleTick();
      EXPECT_EQ(palette.scrollPosition, c.scrolls[k]) << c.what << " tick " << k;
    }
    if (c.scrolls.back() != c.scroll) {
      EXPECT_EQ(editor.slider, c.scrolls.back()) << c.what;
    }
    // The rotated entries are what the shifted curves give.
    const auto rotated = CurveColours();
    // The display palette and the colour table are rotated together and must agree entry by entry.
    for (int i = kFirstCurveEntry; i < kFirstCurveEntry + kCurvePositions; ++i) {
      const PaletteEntry& e = PaletteEntries[i];
      ASSERT_EQ((*SharedPalette)[i], qRgb(e.red, e.green, e.blue)) << c.what << " entry " << i;
    }
    // Rebuilding from the curves at the new scroll position must change nothing. Otherwise colours
    // would jump at the next rebuild after cycling.
    palette.BuildPaletteEntries();
    EXPECT_EQ(CurveColours(), rotated) << c.what;
    palette.StopCycling();
    EXPECT_FALSE(palette.cycling);
  }
  // Takes the test clock out again, so that later tests don't read a frozen time.
  framework::SetSecondsClock(nullptr);
}

TEST(Palette, TrueColourWindowsFollowEveryCyclingTick) {
  // QGuiApplication keeps references to argc and argv, which must stay valid as long as it lives;
  // static storage makes sure of that.
  static int argc = 1;
  static char name[] = "test";
  static char* argv[] = {name, nullptr};
  QGuiApplication application(argc, argv);
  // The repaints counted below are expected on a display deeper than 8 bits, so the depth is
  // checked first.
  ASSERT_GT(framework::ui::GetDisplayBitsPerPixel(), 8);
  framework::SetSecondsClock(TestClock);
  testNow = 50;
  SharedPaletteScope shared;
  Palette palette;
  RecordingEditor editor;
  RecordingHost host;
  palette.SetEditorHooks(&editor);
  palette.SetHost(&host);
  editor.hasWindow = true;
  palette.StartCycling();
  // At the default speed of 30, a tenth of a second owes three steps, so this tick does move the
  // palette.
  testNow = 50.1;
  palette.CycleTick();
  // Views hold true-colour pictures that only a repaint brings up to date.
  EXPECT_EQ(editor.stripRepaints, 1);
  EXPECT_EQ(host.broadcasts, 1);
  palette.StopCycling();
  // Stopping brings one more repaint and one more broadcast; the counts are running totals.
  EXPECT_EQ(editor.stripRepaints, 2);
  EXPECT_EQ(host.broadcasts, 2);
  framework::SetSecondsClock(nullptr);
}

// The data of a "PLTT" chunk: the given head, two colours, six curves.
ChunkBytes PaletteChunk(int version, int scroll, int speed, std::vector<uint32_t> colours) {
  // Byte offsets in version 2: version 0, cycling 4, stripes 5, scroll 9, direction 13, speed 14,
  // colour count 18, colours from 22. Tests that damage single bytes rely on these.
  ChunkBytes b;
  b.Int32(version).Byte(0).Int32(1).Int32(scroll);
  // Only version 2 carries direction and speed. Any other number gives the shorter layout, so its
  // colour count stands five bytes earlier.
  if (version == 2) b.Byte(1).Int32(speed);
  b.Int32(int(colours.size()));
  for (uint32_t c : colours) b.Int32(int(c));
  // Each curve gets points of its own, so curves read in the wrong order or from the wrong offset
  // would show. Curve 5, for example, is (5, 50), (105, 255).
  for (int k = 0; k < kCurveCount; ++k) b.Curve({{k, 10 * k}, {100 + k, 255}});
  return b;
}

TEST(Palette, ChunkRoundTripKeepsTheWholeModel) {
  Palette palette;
  palette.LoadPreset(3);
  palette.scrollPosition = 7;
  palette.cycling = true;
  palette.cycleBackwards = true;
  // The highest speed accepted; 151 falls back in the next test.
  palette.cycleSpeed = 150;
  palette.curves[4].SetPoint(200, 17);
  // The two entries have different flags, so the flags must survive the trip along with the
  // colours.
  PaletteEntries[kInteriorEntry] = {1, 2, 3, 1};
  PaletteEntries[kEdgeFillEntry] = {4, 5, 6, 0};
  framework::MemIOFile file;
  framework::ChunkList out(&file, framework::MakeTag("MAND"), false);
  palette.WritePaletteChunk(&out);
  ASSERT_TRUE(out.Write(framework::MakeTag("MAND")));
  const std::vector<uint8_t> bytes(file.GetBuffer(), file.GetBuffer() + file.GetSize());

  Palette back;
  RecordingEditor editor;
  back.SetEditorHooks(&editor);
  ASSERT_TRUE(ReadFromBytes(&back, bytes, "MAND", true));
  EXPECT_EQ(back.scrollPosition, 7);
  EXPECT_TRUE(back.cycling && back.cycleBackwards && back.stripes);
  EXPECT_EQ(back.cycleSpeed, 150);
  EXPECT_TRUE(SameEntry(PaletteEntries[kInteriorEntry], {1, 2, 3, 1}));
  EXPECT_TRUE(SameEntry(PaletteEntries[kEdgeFillEntry], {4, 5, 6, 0}));
  for (int k = 0; k < kCurveCount; ++k) {
    EXPECT_EQ(PointsOf(back.curves[k]), PointsOf(palette.curves[k])) << k;
  }
  // An intact chunk pushes one load step and keeps it, and the controls are refreshed once.
  EXPECT_EQ(editor.pushes, 1);
  EXPECT_EQ(editor.withdrawals, 0);
  EXPECT_EQ(editor.refreshes, 1);
}

TEST(Palette, BadChunkValuesFallBackAndWithdrawTheLoadStep) {
  // Stored low byte first, so 0x010000ff is red 255, green 0, blue 0, flags 1.
  const uint32_t red = 0x010000ff, green = 0x0000ff00, grey = 0x00808080;
  auto trailing = PaletteChunk(2, 9, 40, {red, green});
  trailing.Byte(0);
  auto badCycling = PaletteChunk(2, 9, 40, {red, green});
  // Offset 4 is the cycling byte, and 2 is neither of the values a flag can have.
  badCycling.bytes[4] = 2;
  auto sevenColours = PaletteChunk(2, 9, 40, {red, green});
  sevenColours.bytes[18] = 7;  // the colour count; two colours follow
  // Bad values are replaced rather than clamped: speeds 0 and 151 both become 1, and scroll 228
  // becomes 0. Version 1 has no speed or direction and gives 30 and forwards; version 3 is read
  // with the same layout but counts as bad.
  const struct {
    const char* what;
    std::vector<uint8_t> data;
    bool withdrawn;
    int scroll, speed;
    bool backwards;
    uint32_t interior;
  } cases[] = {
      {"version 2", PaletteChunk(2, 9, 40, {red, green}).bytes, false, 9, 40, true, red},
      {"version 1 keeps speed and direction", PaletteChunk(1, 9, 40, {red, green}).bytes, false, 9,
       30, false, red},
      {"version 3 reads as 1", PaletteChunk(3, 9, 40, {red, green}).bytes, true, 9, 30, false, red},
      {"four colours, two used", PaletteChunk(2, 9, 40, {red, green, grey, grey}).bytes, false, 9,
       40, true, red},
      {"seven colours", sevenColours.bytes, true, 9, 40, true, red},
      {"speed 0", PaletteChunk(2, 9, 0, {red, green}).bytes, true, 9, 1, true, red},
      {"speed 151", PaletteChunk(2, 9, 151, {red, green}).bytes, true, 9, 1, true, red},
      {"scroll 228", PaletteChunk(2, 228, 40, {red, green}).bytes, true, 0, 40, true, red},
      {"bytes left over", trailing.bytes, true, 9, 40, true, red},
      {"cycling byte 2", badCycling.bytes, true, 9, 40, true, red},
  };
  for (const auto& c : cases) {
    Palette palette;
    RecordingEditor editor;
    palette.SetEditorHooks(&editor);
    // Even a damaged chunk loads and returns true; the damage shows only in the withdrawn load
    // step.
    ASSERT_TRUE(ReadFromBytes(&palette, ChunkListBytes("MAND", {{"PLTT", c.data}}), "MAND", true));
    EXPECT_EQ(editor.withdrawals, c.withdrawn ? 1 : 0) << c.what;
    EXPECT_EQ(palette.scrollPosition, c.scroll) << c.what;
    EXPECT_EQ(palette.cycleSpeed, c.speed) << c.what;
    EXPECT_EQ(palette.cycleBackwards, c.backwards) << c.what;
    EXPECT_TRUE(palette.stripes) << c.what;
    uint32_t interior;
    // Copies the entry as raw bytes, to be compared with the 32-bit value written to the chunk.
    // This relies on a little-endian machine and on the field order red, green, blue, flags.
    std::memcpy(&interior, &PaletteEntries[kInteriorEntry], 4);
    EXPECT_EQ(interior, c.interior) << c.what;
    // The last curve comes out right only if the fields before it took the proper number of bytes,
    // so this also checks how the colour counts 4 and 7 are handled.
    EXPECT_EQ(PointsOf(palette.curves[5]), (std::vector<std::pair<int, int>>{{5, 50}, {105, 255}}))
        << c.what;
  }
  {
    // The two further colours were skipped, not taken as the edge fill.
    Palette palette;
    ReadFromBytes(
        &palette,
        ChunkListBytes("MAND", {{"PLTT", PaletteChunk(2, 9, 40, {red, green, grey, grey}).bytes}}),
        "MAND", true);
    uint32_t edge;
    std::memcpy(&edge, &PaletteEntries[kEdgeFillEntry], 4);
    EXPECT_EQ(edge, green);
  }

  // Every cut of a chunk reads into a model within its ranges.
  const auto whole = PaletteChunk(2, 9, 40, {red, green}).bytes;
  // The whole chunk has 30 + 6 × 10 = 90 bytes, so this covers lengths 0 to 89; the complete
  // chunk, which would not be withdrawn, is left out.
  for (size_t length = 0; length < whole.size(); ++length) {
    Palette palette;
    RecordingEditor editor;
    palette.SetEditorHooks(&editor);
    // The chunk header states the shortened length, so the list itself stays well formed and the
    // reader runs out of data inside the chunk.
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(length));
    ASSERT_TRUE(ReadFromBytes(&palette, ChunkListBytes("MAND", {{"PLTT", cut}}), "MAND", true));
    EXPECT_EQ(editor.withdrawals, 1) << length;
    EXPECT_TRUE(palette.scrollPosition >= 0 && palette.scrollPosition < kCurvePositions);
    EXPECT_TRUE(palette.cycleSpeed >= 1 && palette.cycleSpeed <= kMaxCycleSpeed);
    for (const CurveEdit& curve : palette.curves) {
      // The rules a curve must keep after any cut: at least one point, x strictly rising within 0
      // to 227, and y within 0 to 255.
      ASSERT_GE(curve.count, 1) << length;
      for (int i = 0; i < curve.count; ++i) {
        ASSERT_TRUE(curve.x[i] >= 0 && curve.x[i] < kCurvePositions) << length;
        ASSERT_TRUE(i == 0 || curve.x[i] > curve.x[i - 1]) << length;
        ASSERT_TRUE(curve.y[i] >= 0 && curve.y[i] <= 255) << length;
      }
    }
  }
}

TEST(Palette, OlderChunkKeepsSpeedDirectionAndColours) {
  ChunkBytes older;
  // The older layout has only cycling, stripes and scroll before the curves: no version,
  // direction, speed or colours.
  older.Byte(1).Int32(0).Int32(5);
  for (int k = 0; k < kCurveCount; ++k) older.Curve({{k + 1, 200}});
  const auto newer = PaletteChunk(2, 9, 40, {0xff, 0xff}).bytes;
  Palette palette;
  // Neither 77 nor the red of 99 may be left at the end; the checks below expect the defaults.
  palette.cycleSpeed = 77;
  PaletteEntries[kInteriorEntry].red = 99;
  // A "PLTT" chunk wins over an older one wherever it stands.
  ASSERT_TRUE(ReadFromBytes(
      &palette, ChunkListBytes("MAND", {{"PALT", older.bytes}, {"PLTT", newer}}), "MAND", true));
  EXPECT_EQ(palette.scrollPosition, 9);
  // The palette now holds speed 40, backwards and a red of 255 from the newer chunk. What the
  // older chunk doesn't store goes back to the defaults, 30, forwards and 0, instead of carrying
  // over.
  ASSERT_TRUE(
      ReadFromBytes(&palette, ChunkListBytes("MAND", {{"PALT", older.bytes}}), "MAND", true));
  EXPECT_TRUE(palette.cycling);
  EXPECT_FALSE(palette.stripes || palette.cycleBackwards);
  EXPECT_EQ(palette.scrollPosition, 5);
  EXPECT_EQ(palette.cycleSpeed, 30);
  EXPECT_EQ(PaletteEntries[kInteriorEntry].red, 0);
  EXPECT_EQ(PointsOf(palette.curves[3]), (std::vector<std::pair<int, int>>{{4, 200}}));
}

TEST(Palette, DocumentsLoadTheirPaletteAsTheSettingSays) {
  const auto document =
      ChunkListBytes("MAND", {{"PLTT", PaletteChunk(2, 9, 40, {0xff, 0xff}).bytes}});
  const struct {
    int mode;
    // force skips both the question and the Never setting. answer is what the user would reply,
    // and is scripted even for cases where asked is false and no question may appear.
    bool force, answer, loaded, asked;
  } cases[] = {
      {kPaletteLoadAlways, false, false, true, false},
      {kPaletteLoadAsk, false, false, false, true},
      {kPaletteLoadAsk, false, true, true, true},
      {kPaletteLoadAsk, true, false, true, false},
      {kPaletteLoadNever, false, true, false, false},
      {kPaletteLoadNever, true, false, true, false},
  };
  for (const auto& c : cases) {
    // The setting is global to the program, so it is put back to its defaults after the loop.
    engine::ProgramSettings().paletteLoading = c.mode;
    Palette palette;
    RecordingEditor editor;
    palette.SetEditorHooks(&editor);
    ScriptedUserMessages messages(
        {c.answer ? framework::ui::MessageAnswer::kYes : framework::ui::MessageAnswer::kNo});
    EXPECT_EQ(ReadFromBytes(&palette, document, "MAND", c.force), c.loaded) << c.mode << c.force;
    // A palette that was not loaded keeps its initial scroll position and, as the next check
    // shows, pushes no load step.
    EXPECT_EQ(palette.scrollPosition, c.loaded ? 9 : kDefaultScrollPosition);
    EXPECT_EQ(editor.pushes, c.loaded ? 1 : 0);
    EXPECT_EQ(messages.Texts(), c.asked ? std::vector<std::string>{"Okay to load new palette?"}
                                        : std::vector<std::string>{});
    if (c.asked) {
      EXPECT_EQ(messages.shown[0].buttons, framework::ui::MessageButtons::kYesNo);
    }
  }
  engine::ProgramSettings() = engine::VariousSettings{};
  Palette palette;
  // Even force can't load from a list that holds neither kind of palette chunk.
  EXPECT_FALSE(ReadFromBytes(&palette, ChunkListBytes("MAND", {{"KVPL", {1, 2}}}), "MAND", true));
}

}  // namespace
}  // namespace app
