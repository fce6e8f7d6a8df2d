// The two mouse-button tables in the settings store.
#include "app/MouseActionTable.h"

#include <gtest/gtest.h>

#include <vector>

#include "TestSettingsStore.h"
#include "engine/VariousSettings.h"

namespace app {
namespace {

// Copies the ten action slots out of the raw array, so one EXPECT_EQ compares a whole table and
// prints every slot on failure.
std::vector<int> Actions(const MouseActionTable& table) {
  return std::vector<int>(table.actions, table.actions + 10);
}

// Slots 0 to 7 are the single clicks, where Shift adds 1, Ctrl 2 and Alt 4, so AltClick is slot 4
// and CtrlShiftAltClick slot 7. Slot 8 is DoubleClick and slot 9 ShiftDoubleClick.
const std::vector<int> kLeftDefaults = {0, 1, 2, 4, 3, 5, 5, 5, 0, 2};
const std::vector<int> kRightDefaults = {0, 1, 2, 4, 3, 5, 5, 5, 4, 6};

TEST(MouseActionTable, MissingSectionsGiveEachButtonItsDefaults) {
  TestSettingsStore store;
  // Zeroed first, so the defaults expected below can only come from the load.
  LeftMouseActions = RightMouseActions = {};
  LoadProgramSettings();
  EXPECT_EQ(Actions(LeftMouseActions), kLeftDefaults);
  // Without a "RightButton" key, double-clicks zoom out by two, with Shift by four.
  EXPECT_EQ(Actions(RightMouseActions), kRightDefaults);
  MouseActionTable other{};
  LoadMouseActions(kLeftButtonSection, &other);  // any table but the left one zooms out
  EXPECT_EQ(Actions(other), kRightDefaults);
}

TEST(MouseActionTable, StoredValuesAreClampedAndWrongTypesIgnored) {
  TestSettingsStore store(
      "KVREG 1\n"
      "[Software\\VarlowSoftware\\Kelvane\\LeftButton]\n"
      "\"Click\"=dword:fffffffd\n"
      "\"ShiftClick\"=dword:00000009\n"
      "\"CtrlClick\"=\"3\"\n"
      "\"AltClick\"=dword:00000000\n"
      "\"DoubleClick\"=dword:00000008\n"
      "\"ShiftDoubleClick\"=dword:0000000c\n"
      "[Software\\VarlowSoftware\\Kelvane\\RightButton]\n"
      "\"CtrlShiftAltClick\"=dword:00000001\n");
  LoadProgramSettings();
  // Single clicks clamp to 0..5 and double-clicks to 0..8: fffffffd reads as -3 and gives 0, 9
  // gives 5, and 12 gives 8. CtrlClick is stored as a string, so slot 2 keeps its default 2.
  EXPECT_EQ(Actions(LeftMouseActions), (std::vector<int>{0, 5, 2, 4, 0, 5, 5, 5, 8, 8}));
  EXPECT_EQ(Actions(RightMouseActions), (std::vector<int>{0, 1, 2, 4, 3, 5, 5, 1, 4, 6}));

  // "&Reset" reads sections that never exist, and never creates them.
  LoadMouseActions(kResetLeftButtonSection, &LeftMouseActions);
  LoadMouseActions(kResetRightButtonSection, &RightMouseActions);
  // The clamped values from above are gone, so a load also overwrites slots that have no stored
  // value.
  EXPECT_EQ(Actions(LeftMouseActions), kLeftDefaults);
  EXPECT_EQ(Actions(RightMouseActions), kRightDefaults);
  EXPECT_EQ(store.Text().find("NoSuch"), std::string::npos);
}

TEST(MouseActionTable, SavedTablesReadBack) {
  TestSettingsStore store;
  LeftMouseActions = {{5, 4, 3, 2, 1, 0, 1, 2, 7, 8}};
  RightMouseActions = {{1, 1, 1, 1, 1, 1, 1, 1, 3, 0}};
  engine::ProgramSettings().zoomSpeed = 4;
  SaveProgramSettings();
  // Slot 7 is 2 in the left table but 1 in the right, so this text can only come from the left
  // one.
  EXPECT_NE(store.Text().find("\"CtrlShiftAltClick\"=dword:00000002"), std::string::npos)
      << store.Text();
  LeftMouseActions = RightMouseActions = {};
  engine::ProgramSettings() = engine::VariousSettings{};
  LoadProgramSettings();
  EXPECT_EQ(Actions(LeftMouseActions), (std::vector<int>{5, 4, 3, 2, 1, 0, 1, 2, 7, 8}));
  EXPECT_EQ(Actions(RightMouseActions), (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1, 3, 0}));
  EXPECT_EQ(engine::ProgramSettings().zoomSpeed, 4);
  // The settings are global to the process, so the changed zoom speed must not reach later tests.
  engine::ProgramSettings() = engine::VariousSettings{};
}

}  // namespace
}  // namespace app
