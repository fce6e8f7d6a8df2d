// The palette editor's undo ring: merging, the ring's length, redo dropped by
// a new change, the reader's "Load" step, and what a restore brings back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "PaletteTestSupport.h"
#include "TestSettingsStore.h"
#include "app/tools/PaletteUndo.h"

using namespace app::tools;

namespace app {
namespace {

std::string Label(const char* label) {
  return label ? label : "(none)";
}

// How many steps can be undone; the ring is left as it was.
int UndoSteps(PaletteUndo& undo, Palette& palette) {
  int steps = 0;
  while (undo.Undo(palette)) ++steps;
  for (int i = 0; i < steps; ++i) undo.Redo(palette);
  return steps;
}

// The editor's side of a palette read, as the editor does it.
class UndoHooks : public PaletteEditorHooks {
 public:
  UndoHooks(Palette& palette, PaletteUndo& undo) : palette_(palette), undo_(undo) {}
  void PushLoadStep() override { undo_.Push(palette_, "Load", false); }
  void WithdrawLoadStep() override { undo_.Withdraw(); }

 private:
  Palette& palette_;
  PaletteUndo& undo_;
};

TEST(PaletteUndo, MergesOnlyWithTheNewestStepOfTheSameLabel) {
  Palette palette;
  PaletteUndo undo;
  // Labels are compared as texts, not as pointers.
  const std::string scroll = "Scroll";
  const struct {
    const char* label;
    bool merge;
    int stepsAfter;
  } pushes[] = {
      {"Scroll", true, 1},         {scroll.c_str(), true, 1}, {"Cycle Speed", true, 2},
      {"Scroll", true, 3},         {"Reset", true, 4},        {"Reset", true, 4},
      {"Rainbow", false, 5},       {"Rainbow", false, 6},     {"Toggle Stripes", true, 7},
      {"Toggle Stripes", true, 7},
  };
  for (const auto& p : pushes) {
    undo.Push(palette, p.label, p.merge);
    EXPECT_EQ(UndoSteps(undo, palette), p.stepsAfter) << p.label;
  }
}

TEST(PaletteUndo, KeepsThirtyStepsAndANewChangeDropsRedo) {
  Palette palette;
  PaletteUndo undo;
  for (int i = 0; i < 31; ++i) {
    palette.scrollPosition = i;
    undo.Push(palette, "Scroll", false);
  }
  palette.scrollPosition = 31;
  int undone = 0;
  while (undo.Undo(palette)) ++undone;
  EXPECT_EQ(undone, 30);
  EXPECT_EQ(palette.scrollPosition, 1);  // step 0 was forgotten
  EXPECT_TRUE(undo.Redo(palette));
  EXPECT_TRUE(undo.CanRedo());
  undo.Push(palette, "Cut", false);
  EXPECT_FALSE(undo.CanRedo());
  EXPECT_EQ(Label(undo.UndoLabel()), "Cut");
}

TEST(PaletteUndo, UndoAndRedoSwapTheModelWithItsSnapshot) {
  SharedPaletteScope shared;
  const Palette before;  // preset 1, the state pushed below
  Palette palette;
  PaletteUndo undo;
  palette.cycleSpeed = 77;
  undo.Push(palette, "Rainbow", false);
  palette.LoadPreset(2);
  palette.cycleSpeed = 12;
  palette.cycling = true;
  PaletteEntries[kEdgeFillEntry] = {1, 2, 3, 4};
  ASSERT_TRUE(undo.Undo(palette));
  EXPECT_EQ(palette.cycleSpeed, 77);
  EXPECT_FALSE(palette.cycling);
  EXPECT_EQ(PaletteEntries[kEdgeFillEntry].red, 0);
  for (int c = 0; c < kCurveCount; ++c) {
    ASSERT_EQ(palette.curves[c].count, before.curves[c].count);
    EXPECT_EQ(
        std::memcmp(palette.curves[c].x, before.curves[c].x, 2 * size_t(before.curves[c].count)),
        0);
  }
  EXPECT_EQ(Label(undo.RedoLabel()), "Rainbow");
  ASSERT_TRUE(undo.Redo(palette));
  EXPECT_EQ(palette.cycleSpeed, 12);
  EXPECT_EQ(PaletteEntries[kEdgeFillEntry].blue, 3);
  EXPECT_EQ(palette.curves[0].x[0], 27);  // Rainbow's red starts at 27
}

TEST(PaletteUndo, ADamagedPaletteReadWithdrawsOnlyItsOwnLoadStep) {
  SharedPaletteScope shared;
  TestSettingsStore store;
  Palette palette;
  PaletteUndo undo;
  UndoHooks hooks(palette, undo);
  palette.SetEditorHooks(&hooks);
  undo.Push(palette, "Load", false);  // an earlier, sound read
  ChunkBytes good;
  good.Int32(2).Byte(0).Int32(0).Int32(0).Byte(0).Int32(30).Int32(2);
  for (int b : {1, 2, 3, 0, 4, 5, 6, 0}) good.Byte(b);
  for (int c = 0; c < 6; ++c) good.Curve({{0, 9}});
  ChunkBytes bad = good;
  bad.bytes[0] = 3;  // version 3 reads as version 1 with an error
  EXPECT_TRUE(ReadFromBytes(&palette, ChunkListBytes("PALT", {{"PLTT", bad.bytes}}), "PALT", true));
  EXPECT_EQ(UndoSteps(undo, palette), 1);
  EXPECT_TRUE(
      ReadFromBytes(&palette, ChunkListBytes("PALT", {{"PLTT", good.bytes}}), "PALT", true));
  EXPECT_EQ(UndoSteps(undo, palette), 2);
  palette.SetEditorHooks(nullptr);
}

}  // namespace
}  // namespace app
